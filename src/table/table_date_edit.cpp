/*
 * Combines a check box and a date field into one date that may be absent. The box decides whether
 * there is a value, the field keeps the date itself, and value() reads both. User input and
 * set_value both end in the changed signal, which set_value sends at most once and only when the
 * resulting value differs.
 */
#include "table/table_date_edit.h"

#include <QCheckBox>
#include <QDateTimeEdit>
#include <QHBoxLayout>
#include <QLocale>
#include <QTimeZone>

#include "core/utils.h"
#include "platform/clock.h"
#include "platform/db_engine.h"

Table_date_edit::Table_date_edit(QWidget* parent)
    : QWidget(parent), check_(new QCheckBox(this)), edit_(new QDateTimeEdit(this)) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(check_);
    layout->addWidget(edit_, 1);
    // In UTC every wall-clock time exists once; a local zone has an hour in spring that the field
    // could not hold.
    edit_->setTimeSpec(Qt::UTC);
    edit_->setCalendarPopup(true);
    // Wide enough to show what a row holds; the save refuses what lies outside the years 1900 to 9999.
    edit_->setMinimumDateTime(QDateTime(QDate(100, 1, 1), QTime(0, 0), Qt::UTC));
    const bool am_pm = QLocale().timeFormat(QLocale::ShortFormat).contains("ap", Qt::CaseInsensitive);
    edit_->setDisplayFormat(Short_date_format() + (am_pm ? " hh:mm AP" : " HH:mm"));
    check_->setChecked(false);
    edit_->setEnabled(false);
    connect(check_, &QCheckBox::toggled, this, [this](bool on) {
        edit_->setEnabled(on);
        Q_EMIT changed();
    });
    connect(edit_, &QDateTimeEdit::dateTimeChanged, this, [this] {
        // While the box is cleared value() is invalid whatever the field shows, so nothing has
        // changed for a listener.
        if (check_->isChecked()) Q_EMIT changed();
    });
}

QDateTime Table_date_edit::value() const {
    return check_->isChecked() ? Wall_clock(edit_->dateTime()) : QDateTime();
}

void Table_date_edit::set_value(const QDateTime& value) {
    const bool empty = !value.isValid() && offers_empty_;
    const QDateTime before = this->value();
    {
        // Without the blockers, listeners would see the new box state with the old date. The
        // toggled handler is silenced too, so the field must be enabled by hand below.
        const QSignalBlocker block_check(check_);
        const QSignalBlocker block_edit(edit_);
        check_->setChecked(!empty);
        edit_->setEnabled(!empty);
        if (value.isValid()) {
            edit_->setDateTime(Wall_clock(value));
        } else if (!offers_empty_) {
            // A picker that cannot be empty shows the current date rather than another row's.
            edit_->setDateTime(Wall_clock(Now()));
        }
    }
    if (this->value() != before) Q_EMIT changed();
}

void Table_date_edit::set_offers_empty(bool offers) {
    offers_empty_ = offers;
    check_->setVisible(offers);
    // The signals are not blocked here, so ticking the box enables the field and reports a change.
    if (!offers && !check_->isChecked()) check_->setChecked(true);
}
