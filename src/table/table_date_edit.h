#pragma once

#include <QDateTime>
#include <QWidget>

class QCheckBox;
class QDateTimeEdit;

// A date and time of the table's edit area with a check box: a cleared box holds no date (stored as Null). A picker
// that offers no empty state (the Journal's reference date) hides its box and always holds a date. Values are
// wall-clock dates as the database keeps them.
class Table_date_edit : public QWidget {
    Q_OBJECT
public:
    explicit Table_date_edit(QWidget* parent = nullptr);

    // Invalid while the box is cleared.
    QDateTime value() const;
    // An invalid value clears the box, the last date staying greyed in the field; a picker without the empty state
    // shows the current date instead.
    void set_value(const QDateTime& value);
    bool offers_empty() const { return offers_empty_; }
    void set_offers_empty(bool offers);
    QDateTimeEdit* edit() const { return edit_; }
    QCheckBox* check_box() const { return check_; }

Q_SIGNALS:
    // A change of the date or of the box, by the user or by the program.
    void changed();

private:
    QCheckBox* check_;
    QDateTimeEdit* edit_;
    bool offers_empty_ = true;
};
