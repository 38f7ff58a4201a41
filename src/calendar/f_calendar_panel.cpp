#include <QPushButton>

#include "calendar/f_calendar.h"

void f_calendar::Check_save(bool ask, bool& ok) {
    ok = true;
    (void)ask;
}

void f_calendar::b_edit_Click() {}

void f_calendar::b_save_Click() {}

void f_calendar::Cancel_edit() {}

void f_calendar::Delete_item() {}

void f_calendar::New_item() {}
