#pragma once

#include <QDateTime>
#include <QWidget>

class QCheckBox;
class QDateTimeEdit;

// A date and time with a check box: a cleared box holds no date (stored as Null). Values are wall-clock date and
// time as the database keeps them.
class Date_picker : public QWidget {
    Q_OBJECT
public:
    explicit Date_picker(QWidget* parent = nullptr);

    // Invalid while the box is cleared.
    QDateTime value() const;
    // An invalid value clears the box; the last date stays in the field, greyed.
    void set_value(const QDateTime& value);
    bool checked() const;
    void set_checked(bool checked);
    // The date the field shows, checked or not.
    QDateTime shown_value() const;
    void set_display_format(const QString& format);
    QString display_format() const;
    QDateTimeEdit* edit() const { return edit_; }
    QCheckBox* check_box() const { return check_; }

Q_SIGNALS:
    // Also when the box is ticked or cleared.
    void changed();

private:
    QCheckBox* check_;
    QDateTimeEdit* edit_;
};
