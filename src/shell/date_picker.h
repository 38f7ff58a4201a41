#pragma once

#include <QDateTime>
#include <QWidget>

class QCheckBox;
class QDateTimeEdit;

// A date and time with a check box: a cleared box holds no date (stored as Null). A picker that offers no empty
// state (the Journal's reference date) hides its box and always holds a date. Values are wall-clock date and time as
// the database keeps them.
class Date_picker : public QWidget {
    Q_OBJECT
public:
    explicit Date_picker(QWidget* parent = nullptr);

    // Invalid while the box is cleared.
    QDateTime value() const;
    // An invalid value clears the box, the last date staying greyed in the field; a picker without the empty state
    // shows the current date instead.
    void set_value(const QDateTime& value);
    bool checked() const;
    void set_checked(bool checked);
    bool offers_empty() const { return offers_empty_; }
    void set_offers_empty(bool offers);
    // The date the field shows, checked or not.
    QDateTime shown_value() const;
    void set_display_format(const QString& format);
    QString display_format() const;
    QDateTimeEdit* edit() const { return edit_; }
    QCheckBox* check_box() const { return check_; }

Q_SIGNALS:
    // A change of the value: of the date while the box is ticked, or of the box, by the user or by the program.
    void changed();

private:
    QCheckBox* check_;
    QDateTimeEdit* edit_;
    bool offers_empty_ = true;
};
