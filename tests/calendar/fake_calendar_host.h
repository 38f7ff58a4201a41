#pragma once

#include <QStringList>
#include <map>

#include "calendar/calendar_host.h"
#include "core/database.h"
#include "core/utils.h"

// A calendar window reduced to what the commands ask: its day list is read from the database, its other lists are
// set by the test, and every call is logged.
class Fake_calendar_host : public Calendar_host {
public:
    qint64 shown_item_nr() const override { return shown; }
    QString shown_collection() const override { return collection; }
    QString item_title_text() const override { return title; }
    QDateTime expiry_picker_value() const override { return expiry_picker; }
    bool save_enabled() const override { return unsaved; }
    void save() override {
        log << "save";
        unsaved = false;
        // Number 0 stands for an item not yet saved, which gets its number here: with saved_as 77,
        // shown goes from 0 to 77. An item that already has a number keeps it.
        if (shown == 0) shown = saved_as;
    }
    void delete_item() override { log << "delete"; }
    void set_item_recurrence(const QString& code) override { log << "recurrence " + code; }
    QString last_list_kind() const override { return list_kind; }
    QString last_focus_control() const override { return focus_control; }
    std::vector<Calendar_list_row> list_rows(const QString& kind) const override {
        // The day list has its own store, so an entry put in lists under "calendar" is never
        // returned.
        if (kind == "calendar") return day_rows;
        const auto it = lists.find(kind);
        return it == lists.end() ? std::vector<Calendar_list_row>{} : it->second;
    }
    void select_calendar_row(int row) override {
        // at() throws for a row outside the list, before shown or the log has changed.
        shown = day_rows.at(row).item_nr;
        log << "select " + QString::number(shown);
    }
    void focus_list(const QString& kind) override { log << "focus " + kind; }
    void run_list_item(const QString& kind) override { log << "run " + kind; }
    void set_initial_focus() override { log << "initial focus"; }
    bool month_view_enabled() const override { return month_enabled; }
    QDate month_view_day() const override { return month_day; }
    // Leaves no line in the log; tests check month_day instead.
    void set_month_view_day(const QDate& day) override { month_day = day; }
    void focus_month_view() override { log << "focus monthview"; }
    void set_month_colour() override { log << "month colour"; }
    void fill_list(const QDate& day, const QString& kind) override {
        log << "fill " + kind + " " + day.toString(Qt::ISODate);
        day_rows.clear();
        // The range is half open, so an expiry at the next day's midnight belongs to the next day,
        // and an item without an expiry is never listed. Whatever the kind, the rows go to
        // day_rows.
        const Recordset_ptr rs = GLB_database->OpenRecordset(
            "select item_nr, item_title from repos where date_expiry >= ? and date_expiry < ? order by date_expiry",
            {Wall_clock(day), Wall_clock(day.addDays(1))});
        for (; !rs->Eof(); rs->MoveNext())
            day_rows.push_back({rs->Field("item_title").toString(), rs->Field("item_nr").toLongLong()});
    }
    void build_histogram() override { log << "histogram"; }
    void show_next_occupied_day() override { log << "next occupied"; }
    void rinfresca() override { log << "rinfresca"; }
    void set_expired_caption() override { log << "expired caption"; }
    void change_start_day() override { log << "start day"; }

    qint64 shown = 0;
    qint64 saved_as = 0;
    QString collection = "Agenda";
    QString title;
    QDateTime expiry_picker;
    bool unsaved = false;
    QString list_kind = "calendar";
    QString focus_control;
    bool month_enabled = true;
    QDate month_day;
    std::vector<Calendar_list_row> day_rows;
    std::map<QString, std::vector<Calendar_list_row>> lists;
    QStringList log;
};
