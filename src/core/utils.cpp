/*
 * Turns dates, counts and text into the forms that the screen, SQL texts and file names need, and
 * answers whether a path exists. The regional date and number helpers go through Regional_locale,
 * so one call of Set_regional_locale changes them together, and passes the same locale to the
 * database engine so that typed dates are read as they are shown. SQL dates keep a fixed form
 * whatever the locale. The path helpers work on the text alone, except Path_exist, which asks the
 * file system and traces errors other than a missing path.
 */
#include "core/utils.h"

#include <dirent.h>
#include <fnmatch.h>
#include <sys/stat.h>

#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QTextCursor>
#include <QTextEdit>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <optional>

#include "core/common.h"
#include "platform/clock.h"
#include "platform/db_engine.h"

namespace {
// Empty until Set_regional_locale is called and again after Reset_regional_locale; Regional_locale
// then falls back to Qt's default locale. Both setters change the engine's date locale in the same
// step, so assign it nowhere else.
std::optional<QLocale> g_locale;

// The letters that make up a date format, with quoted literals left out.
QString Format_letters(const QString& format) {
    // Separators outside quotes are kept as well, which Regional_date_separator needs: "d 'de'
    // MMMM" becomes "d", two blanks and "MMMM".
    QString out;
    bool quoted = false;
    for (const QChar c : format) {
        if (c == '\'') {
            quoted = !quoted;
        } else if (!quoted) {
            out += c;
        }
    }
    return out;
}

// The time form with seconds and without the time zone, which the long form carries.
QString Time_format_with_seconds(const QLocale& loc) {
    QString fmt;
    bool quoted = false;
    for (const QChar c : loc.timeFormat(QLocale::LongFormat)) {
        // The quotes stay in the result, unlike in Format_letters, because QLocale::toString still
        // has to see which text is literal.
        if (c == '\'') quoted = !quoted;
        if (!quoted && c == 't') continue;
        fmt += c;
    }
    // Removes the blank that the dropped zone leaves behind: "HH:mm:ss t" ends as "HH:mm:ss".
    return fmt.simplified();
}

// Pads but never cuts: 5 gives "05" and 123 stays "123".
QString Two(int n) {
    return QString::number(n).rightJustified(2, '0');
}

// Gives -1 when there is no slash, so File_name_of, which starts one place later, returns the
// whole text.
int Last_separator(const QString& path) {
    return path.lastIndexOf('/');
}

bool Has_wildcard(const QString& s) {
    return s.contains('*') || s.contains('?');
}

void Trace_path_error(const QString& path, int number, const QString& description) {
    Write_trace("Path_exist(filepath$) - err = " + QString::number(number) + " " + description + " - " + path);
}

// Linux errors in the run-time's numbering, with the system's own words added.
void Trace_errno(const QString& path, int error) {
    const QString why = QString::fromLocal8Bit(std::strerror(error));
    switch (error) {
        case EACCES:
        case EPERM:
            Trace_path_error(path, 75, "Path/File access error (" + why + ")");
            break;
        case ENAMETOOLONG:
            Trace_path_error(path, 52, "Bad file name or number (" + why + ")");
            break;
        case EIO:
            Trace_path_error(path, 57, "Device I/O error (" + why + ")");
            break;
        default:
            Trace_path_error(path, 76, "Path not found (" + why + ")");
            break;
    }
}

// ENOTDIR means that a part of the path before the last is no folder. Like a missing name, this is
// an ordinary "no" for Path_exist and is not traced.
bool Is_not_there(int error) {
    return error == ENOENT || error == ENOTDIR;
}
}  // namespace

QLocale Regional_locale() {
    return g_locale ? *g_locale : QLocale();
}

void Set_regional_locale(const QLocale& locale) {
    g_locale = locale;
    // cvdate in SQL texts reads dates typed under the same regional settings.
    Db_engine::SetDateLocale(locale);
}

void Reset_regional_locale() {
    g_locale.reset();
    Db_engine::ResetDateLocale();
}

QString Regional_date_separator() {
    const QString fmt = Format_letters(Regional_locale().dateFormat(QLocale::ShortFormat));
    QString sep;
    // Only the first run of non-letters between two fields counts: "dd.MM.yyyy" gives ".", and "d.
    // M. yyyy" gives ". " before trimming.
    int i = 0;
    while (i < fmt.size() && fmt[i].isLetter()) ++i;
    while (i < fmt.size() && !fmt[i].isLetter()) sep += fmt[i++];
    // "d. M. yyyy" separates with ". ": the point is the separator that dates are typed with. Forms without one
    // ("d MMM yyyy" of the C locale) get "/", which the database engine reads back.
    const QString trimmed = sep.trimmed();
    if (trimmed.size() == 1 && trimmed[0].isPunct()) return trimmed;
    return QStringLiteral("/");
}

QString General_date_time(const QDateTime& d) {
    const QLocale loc = Regional_locale();
    return loc.toString(d.date(), QLocale::ShortFormat) + " " + loc.toString(d.time(), Time_format_with_seconds(loc));
}

QString General_date_text(const QDateTime& d) {
    const QLocale loc = Regional_locale();
    // Hours, minutes and seconds between colons, as typed times are read; with AM or PM where the settings use them.
    bool twelve_hours = false, quoted = false;
    // An unquoted "a" or "A" in a Qt time format stands for the AM/PM mark, so its presence tells
    // a twelve-hour clock.
    for (const QChar c : loc.timeFormat(QLocale::ShortFormat)) {
        if (c == u'\'') quoted = !quoted;
        if (!quoted && (c == u'a' || c == u'A')) twelve_hours = true;
    }
    const QString time =
        loc.toString(d.time(), twelve_hours ? QStringLiteral("h:mm:ss AP") : QStringLiteral("HH:mm:ss"));
    // A value on the engine's day zero is a time without a date. This test comes before the
    // midnight one below, so midnight on that day still gives a time text and not an empty one.
    if (d.date() == Db_date_time(0).date()) return time;
    QString date_format = loc.dateFormat(QLocale::ShortFormat);
    // The check for "yyyy" has to come first: replacing "yy" in a format that already has four
    // letters would double them to eight.
    if (!date_format.contains(QLatin1String("yyyy"))) date_format.replace(QLatin1String("yy"), QLatin1String("yyyy"));
    const QString date = loc.toString(d.date(), date_format);
    return d.time() == QTime(0, 0) ? date : date + " " + time;
}

// Only exactly 1 is singular; 0, 1.5 and -1 take the plural. An empty plural means the singular
// with "s" added.
QString Count_noun(double count, const QString& singular, const QString& plural) {
    if (count == 1) return singular;
    return plural.isEmpty() ? singular + "s" : plural;
}

QString Count_text(qint64 count, const QString& singular, const QString& plural) {
    return QString::number(count) + " " + Count_noun(double(count), singular, plural);
}

// Doubles apostrophes but adds no enclosing ones: O'Brien becomes O''Brien. Sql_literal adds the
// outer pair, so passing its result through here again would double them too.
QString Sql_quote(const QString& s) {
    QString out = s;
    out.replace('\'', QStringLiteral("''"));
    return out;
}

QString Sql_literal(const QString& s) {
    return "'" + Sql_quote(s) + "'";
}

QString Text_or_empty(const QVariant& v) {
    return v.isValid() && !v.isNull() ? v.toString() : QString();
}

// Leading white space and letter case do not matter, but "distinct" must be a whole word. The
// export code uses the answer to choose between a list of categories and a list of items.
bool Is_category_list_sql(const QString& sql) {
    static const QRegularExpression start(QStringLiteral("^\\s*select\\s+distinct\\b"),
                                          QRegularExpression::CaseInsensitiveOption);
    return start.match(sql).hasMatch();
}

// A wildcard inside brackets matches itself: "50*[a]" becomes "50[*][[]a]". Apostrophes are left
// as they are, so the result still needs Sql_quote or Sql_literal.
QString Like_escape(const QString& s) {
    QString out;
    out.reserve(s.size());
    for (const QChar c : s) {
        if (c == '*' || c == '?' || c == '#' || c == '[') {
            out += '[';
            out += c;
            out += ']';
        } else {
            out += c;
        }
    }
    return out;
}

// Independent of the regional settings, and without delimiters: 5 March 2004, 7:08:09 gives
// "2004-03-05 07:08:09". Milliseconds are dropped.
QString Sql_date_time(const QDateTime& d) {
    const QDate day = d.date();
    const QTime t = d.time();
    return QString::number(day.year()).rightJustified(4, '0') + "-" + Two(day.month()) + "-" + Two(day.day()) + " " +
           Two(t.hour()) + ":" + Two(t.minute()) + ":" + Two(t.second());
}

QString Format_date_ymd(const QDate& d) {
    const QString sep = Regional_date_separator();
    return QString::number(d.year()).rightJustified(4, '0') + sep + Two(d.month()) + sep + Two(d.day());
}

QString Format_date_ymd(const QDateTime& d) {
    return Format_date_ymd(d.date());
}

QString Format_date_time(const QDateTime& d) {
    const QTime t = d.time();
    return Format_date_ymd(d.date()) + " " + Two(t.hour()) + ":" + Two(t.minute()) + ":" + Two(t.second());
}

QDateTime Date_part(double d) {
    return Wall_clock(Db_date_time(d).date());
}

QDateTime Date_part(const QDateTime& d) {
    return Wall_clock(d.date());
}

QString Short_date_format() {
    const QString fmt = Format_letters(Regional_locale().dateFormat(QLocale::ShortFormat));
    const qsizetype day = fmt.indexOf('d');
    const qsizetype month = fmt.indexOf('M');
    const qsizetype year = fmt.indexOf('y');
    // Four-digit years: with two, 1900 and 2000 would look the same.
    QString result = "dd/MM/yyyy";
    if (month >= 0 && day >= 0 && month < day) result = "MM/dd/yyyy";
    // Comes last because a leading year outranks the month and day order: "yyyy-MM-dd" first gets
    // the month-first form above and is then changed to "yyyy/MM/dd". Only the order is taken from
    // the locale; the slashes are fixed.
    if (year >= 0 && (month < 0 || year < month) && (day < 0 || year < day)) result = "yyyy/MM/dd";
    return result;
}

bool Before_2002_09_20() {
    return Now() < Wall_clock(QDate(2002, 9, 20));
}

// Stops at whichever of CR or LF comes first, so it handles CR LF and either one alone. Text that
// starts with a line break gives an empty string.
QString First_line(const QString& s) {
    for (qsizetype i = 0; i < s.size(); ++i) {
        if (s[i] == u'\r' || s[i] == u'\n') return s.left(i);
    }
    return s;
}

QString First_line_of_link(const QString& s) {
    return First_line(s);
}

// Qt takes a single "&" in labels and menus as the mark of a shortcut letter and shows "&&" as
// one: "R&D" has to be passed as "R&&D".
QString Double_ampersands(const QString& s) {
    QString out = s;
    out.replace('&', QStringLiteral("&&"));
    return out;
}

QString Ui_text(const QString& s) {
    return s;
}

// Changes the caller's string as well as returning it. With a decimal comma "1.234,5" becomes
// "1234,5"; where the point is the decimal sign the text stays as it is.
QString Remove_thousand_separators(QString& s) {
    if (Regional_locale().decimalPoint() != QStringLiteral(".")) s.remove('.');
    return s;
}

void Insert_date_time_hotkey(QWidget* box, int key_code, int shift) {
    constexpr int kKey_t = 84;
    constexpr int kShift_ctrl = 3;
    if (!box || key_code != kKey_t || shift != kShift_ctrl) return;
    const QString stamp = General_date_time(Now()) + " ";
    if (auto* line = qobject_cast<QLineEdit*>(box)) {
        const int p = line->hasSelectedText() ? line->selectionStart() : line->cursorPosition();
        // QLineEdit::insert replaces selected text, so the selection is dropped first and the
        // stamp goes in front of it.
        line->deselect();
        line->setCursorPosition(p);
        line->insert(stamp);
        line->setCursorPosition(p + static_cast<int>(stamp.size()));
        return;
    }
    QTextDocument* doc = nullptr;
    QTextCursor caret;
    if (auto* plain = qobject_cast<QPlainTextEdit*>(box)) {
        doc = plain->document();
        caret = plain->textCursor();
    } else if (auto* rich = qobject_cast<QTextEdit*>(box)) {
        doc = rich->document();
        caret = rich->textCursor();
    }
    if (!doc) return;
    const int p = caret.selectionStart();
    // A fresh cursor has no selection, so the text the user had selected is kept and the stamp
    // goes in before it.
    QTextCursor at(doc);
    at.setPosition(p);
    at.insertText(stamp);
    QTextCursor after(doc);
    after.setPosition(p + static_cast<int>(stamp.size()));
    if (auto* plain = qobject_cast<QPlainTextEdit*>(box)) {
        plain->setTextCursor(after);
    } else {
        // The cast holds because doc is set only when one of the two editor types matched, and the
        // plain one was ruled out just above.
        static_cast<QTextEdit*>(box)->setTextCursor(after);
    }
}

bool Insert_date_time_hotkey(QWidget* box, const QKeyEvent* event) {
    if (!event) return false;
    const Qt::KeyboardModifiers mods = event->modifiers();
    // Builds the mask that the other overload expects: Shift 1, Ctrl 2, Alt 4. Ctrl+Shift+T gives
    // 3, while adding Alt gives 7 and is refused.
    const int shift = ((mods & Qt::ShiftModifier) ? 1 : 0) | ((mods & Qt::ControlModifier) ? 2 : 0) |
                      ((mods & Qt::AltModifier) ? 4 : 0);
    if (event->key() != Qt::Key_T || shift != 3) return false;
    Insert_date_time_hotkey(box, 84, shift);
    // True only when the box is of a kind that can take the stamp, so the caller can tell whether
    // the key was used; a null box gives false.
    return qobject_cast<QLineEdit*>(box) || qobject_cast<QPlainTextEdit*>(box) || qobject_cast<QTextEdit*>(box);
}

// Takes at most one quote from each end, and each end by itself, so an unpaired quote goes too. A
// text of one single quote becomes empty.
void Strip_quotes(QString& s) {
    if (s.startsWith('"')) s.remove(0, 1);
    if (s.endsWith('"')) s.chop(1);
}

QString Folder_of(const QString& path) {
    const qsizetype i = Last_separator(path);
    if (i < 0) return QString();
    // The root keeps its separator: "/x" lies in "/".
    if (i == 0) return QStringLiteral("/");
    return path.left(i);
}

QString File_name_of(const QString& path) {
    return path.mid(Last_separator(path) + 1);
}

// Cuts at the last dot only: "a.tar.gz" gives "a.tar", and ".profile" gives an empty name.
QString File_name_without_extension(const QString& path) {
    const QString name = File_name_of(path);
    const qsizetype dot = name.lastIndexOf('.');
    return dot < 0 ? name : name.left(dot);
}

bool Path_exist(const QString& path) {
    if (path.trimmed().isEmpty()) return false;
    // The system calls take C strings, which end at the first NUL, so they would test a shorter
    // path than the one given.
    if (path.contains(QChar(0))) {
        Trace_path_error(path, 52, "Bad file name or number");
        return false;
    }
    const qsizetype sep = Last_separator(path);
    const QString last = path.mid(sep + 1);
    // Wildcards count in the last part only; in the folder part "*" and "?" are ordinary
    // characters.
    if (!Has_wildcard(last)) {
        struct stat st;
        // A folder counts as existing too. stat follows symbolic links, so a link whose target is
        // gone does not.
        if (::stat(QFile::encodeName(path).constData(), &st) == 0) return true;
        // Copied at once, since later calls may overwrite errno.
        const int error = errno;
        if (!Is_not_there(error)) Trace_errno(path, error);
        return false;
    }
    const QString folder = sep < 0 ? QStringLiteral(".") : sep == 0 ? QStringLiteral("/") : path.left(sep);
    // Brackets in names match themselves, as only "*" and "?" are wildcards here.
    QString pattern = last;
    // "a[1]*.txt" becomes "a[[]1]*.txt", which fnmatch reads as a literal "[1]" followed by the
    // wildcard.
    pattern.replace('[', QStringLiteral("[[]"));
    const QByteArray pattern_bytes = QFile::encodeName(pattern);
    DIR* dir = ::opendir(QFile::encodeName(folder).constData());
    if (!dir) {
        const int error = errno;
        if (!Is_not_there(error)) Trace_errno(path, error);
        return false;
    }
    bool found = false;
    while (const dirent* entry = ::readdir(dir)) {
        // Every folder lists these two, so "*" would otherwise find something even in an empty
        // one.
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
        // FNM_NOESCAPE makes a backslash an ordinary character. Without FNM_PERIOD, "*" also
        // matches names that begin with a dot.
        if (::fnmatch(pattern_bytes.constData(), entry->d_name, FNM_NOESCAPE) == 0) {
            found = true;
            // Leaves the loop without returning, so that the folder handle is still closed below.
            break;
        }
    }
    ::closedir(dir);
    return found;
}
