#include "calendar/calendar_saving.h"

QString Panel_problem(const QDateTime& expiry, const QDateTime& remind, const QString& title) {
    if (expiry.isValid() || remind.isValid()) {
        if (!remind.isValid()) return QStringLiteral("Reminder date must be filled.");
        if (!expiry.isValid()) return QStringLiteral("Expiration date must be filled.");
        if (remind > expiry) return QStringLiteral("Reminder date is later than date expiry.");
    }
    if (title.trimmed().isEmpty()) return QStringLiteral(" Item title should not be empty.");
    return QString();
}

Alarm Alarm_after_save(Save_kind kind, const QDateTime& expiry, const QDateTime& remind,
                       const QVariant& stored_notified, const QDateTime& now) {
    if (kind != Save_kind::update) {
        if (!expiry.isValid()) return Alarm::null;
        if (kind == Save_kind::insert_same_expiry) return Alarm::unchanged;
        return expiry <= now ? Alarm::now : Alarm::null;
    }
    if (!expiry.isValid()) return Alarm::unchanged;
    if (expiry > now || (remind.isValid() && remind > now)) return Alarm::null;
    const bool stored_null = !stored_notified.isValid() || stored_notified.isNull();
    return stored_null ? Alarm::now : Alarm::unchanged;
}

QString Recurrence_text(const QString& item_id) {
    if (!item_id.startsWith('+')) return QString();
    const QString rest = item_id.mid(1);
    bool ok = false;
    rest.toDouble(&ok);
    if (ok) return rest + (rest == "1" ? " day" : " days");
    if (rest.compare("M", Qt::CaseInsensitive) == 0) return QStringLiteral("1 month");
    if (rest.compare("W", Qt::CaseInsensitive) == 0) return QStringLiteral("1 week");
    if (rest.compare("Y", Qt::CaseInsensitive) == 0) return QStringLiteral("1 year");
    return QString();
}
