/*
 * Pairs a check box with a date field and reports one combined value: the field's date while the
 * box is ticked, an invalid QDateTime while it is cleared. User edits reach changed() through the
 * constructor's two connections; set_value() silences both children and compares the value before
 * and after, so one call emits at most once.
 */
#include "shell/date_picker.h"

#include <QCheckBox>
#include <QDateTimeEdit>
#include <QHBoxLayout>

#include "platform/clock.h"
#include "platform/db_engine.h"

Date_picker::Date_picker(QWidget* parent)
    : QWidget(parent), check_(new QCheckBox(this)), edit_(new QDateTimeEdit(this)) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(check_);
    layout->addWidget(edit_, 1);
    edit_->setTimeSpec(Qt::UTC);
    edit_->setCalendarPopup(true);
    check_->setChecked(true);
    connect(check_, &QCheckBox::toggled, this, [this](bool on) {
        edit_->setEnabled(on);
        Q_EMIT changed();
    });
    connect(edit_, &QDateTimeEdit::dateTimeChanged, this, [this] {
        // While the box is cleared, value() stays invalid whatever the field shows, so its date
        // moves unannounced.
        if (check_->isChecked()) Q_EMIT changed();
    });
}

QDateTime Date_picker::value() const {
    return check_->isChecked() ? shown_value() : QDateTime();
}

QDateTime Date_picker::shown_value() const {
    return Wall_clock(edit_->dateTime());
}

void Date_picker::set_value(const QDateTime& value) {
    const bool empty = !value.isValid() && offers_empty_;
    const QDateTime before = this->value();
    {
        const QSignalBlocker block_check(check_);
        const QSignalBlocker block_edit(edit_);
        check_->setChecked(!empty);
        // The blocked toggled signal cannot do this here, so the field is enabled by hand.
        edit_->setEnabled(!empty);
        if (value.isValid()) {
            edit_->setDateTime(Wall_clock(value));
        } else if (!offers_empty_) {
            // A picker that cannot be empty shows the current date rather than an earlier one.
            edit_->setDateTime(Wall_clock(Now()));
        }
    }
    if (this->value() != before) Q_EMIT changed();
}

bool Date_picker::checked() const {
    return check_->isChecked();
}

void Date_picker::set_checked(bool checked) {
    check_->setChecked(checked);
}

void Date_picker::set_offers_empty(bool offers) {
    offers_empty_ = offers;
    check_->setVisible(offers);
    // A hidden box left cleared would keep value() invalid with nothing for the user to tick.
    if (!offers && !check_->isChecked()) check_->setChecked(true);
}

void Date_picker::set_display_format(const QString& format) {
    edit_->setDisplayFormat(format);
}

QString Date_picker::display_format() const {
    return edit_->displayFormat();
}
