/*
 * Joins a check box and a date-time field into one value that may be absent: the tick decides
 * whether the shown date counts. User edits reach listeners through the two connected child
 * signals, while set_value silences both children and reports the outcome itself, at most once.
 */
#include "calendar/date_picker.h"

#include <QCheckBox>
#include <QDateTimeEdit>
#include <QHBoxLayout>

#include "platform/db_engine.h"

Date_picker::Date_picker(QWidget* parent) : QWidget(parent), check_(new QCheckBox), edit_(new QDateTimeEdit) {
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
    connect(edit_, &QDateTimeEdit::dateTimeChanged, this, [this] { Q_EMIT changed(); });
}

QDateTime Date_picker::value() const {
    return check_->isChecked() ? shown_value() : QDateTime();
}

QDateTime Date_picker::shown_value() const {
    return Wall_clock(edit_->dateTime());
}

void Date_picker::set_value(const QDateTime& value) {
    // With the box silenced its toggled handler does not run, so the field is enabled or greyed by
    // hand below. Without the block a date set on a cleared box would emit changed twice.
    const QSignalBlocker block_check(check_);
    const bool changed_now = value.isValid() != check_->isChecked() || (value.isValid() && value != shown_value());
    check_->setChecked(value.isValid());
    edit_->setEnabled(value.isValid());
    if (value.isValid()) {
        const QSignalBlocker block_edit(edit_);
        edit_->setDateTime(Wall_clock(value));
    }
    if (changed_now) Q_EMIT changed();
}

bool Date_picker::checked() const {
    return check_->isChecked();
}

void Date_picker::set_checked(bool checked) {
    check_->setChecked(checked);
}

void Date_picker::set_display_format(const QString& format) {
    edit_->setDisplayFormat(format);
}

QString Date_picker::display_format() const {
    return edit_->displayFormat();
}
