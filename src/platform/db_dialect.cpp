#include "platform/db_dialect.h"

#include <QChar>
#include <QStringList>
#include <QUtf8StringView>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/db_engine.h"
#include "platform/db_internal.h"
#include "platform/text_fold.h"

namespace {

const QDate kDate_base(1899, 12, 30);
constexpr qint64 kMs_per_day = 86400000;

// Decodes one code point; malformed bytes stand for themselves so that no input stops the comparison.
inline char32_t Next_code_point(const unsigned char*& p, const unsigned char* end) {
    const unsigned char c = *p++;
    if (c < 0x80) return c;
    int extra = 0;
    char32_t cp = 0;
    if ((c & 0xE0) == 0xC0) {
        extra = 1;
        cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
        extra = 2;
        cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
        extra = 3;
        cp = c & 0x07;
    } else {
        return c;
    }
    if (end - p < extra) return c;
    for (int i = 0; i < extra; ++i) {
        if ((p[i] & 0xC0) != 0x80) return c;
    }
    for (int i = 0; i < extra; ++i) cp = (cp << 6) | (*p++ & 0x3F);
    return cp;
}

inline char32_t Fold(char32_t c) {
    if (c < 0x80) return (c >= 'A' && c <= 'Z') ? c + 32 : c;
    return QChar::toCaseFolded(c);
}

void Decode_folded(const unsigned char* p, int n, std::vector<char32_t>& out) {
    out.clear();
    const unsigned char* end = p + n;
    while (p < end) out.push_back(Fold(Next_code_point(p, end)));
}

int Nocase_bytes(const unsigned char* a, int na, const unsigned char* b, int nb) {
    const unsigned char* ea = a + na;
    const unsigned char* eb = b + nb;
    while (a < ea && b < eb) {
        if (*a < 0x80 && *b < 0x80) {
            unsigned char x = *a, y = *b;
            if (x >= 'A' && x <= 'Z') x += 32;
            if (y >= 'A' && y <= 'Z') y += 32;
            if (x != y) return x < y ? -1 : 1;
            ++a;
            ++b;
            continue;
        }
        const char32_t x = Fold(Next_code_point(a, ea));
        const char32_t y = Fold(Next_code_point(b, eb));
        if (x != y) return x < y ? -1 : 1;
    }
    if (a < ea) return 1;
    if (b < eb) return -1;
    return 0;
}

// One position of a pattern that matches a single character; sets len to the pattern characters it takes.
bool Match_one(const std::vector<char32_t>& pat, size_t p, char32_t c, size_t& len) {
    const char32_t t = pat[p];
    if (t == '?') {
        len = 1;
        return true;
    }
    if (t == '#') {
        len = 1;
        return c >= '0' && c <= '9';
    }
    if (t == '[') {
        size_t first = p + 1;
        bool negate = false;
        if (first < pat.size() && pat[first] == '!' && first + 1 < pat.size() && pat[first + 1] != ']') {
            negate = true;
            ++first;
        }
        size_t close = first;
        while (close < pat.size() && pat[close] != ']') ++close;
        if (close >= pat.size()) {
            len = 1;  // no closing bracket: "[" is an ordinary character
            return c == '[';
        }
        len = close - p + 1;
        if (close == first) return false;  // "[]" matches nothing
        bool in = false;
        for (size_t i = first; i < close; ++i) {
            if (i + 2 < close && pat[i + 1] == '-') {
                if (c >= pat[i] && c <= pat[i + 2]) in = true;
                i += 2;
            } else if (pat[i] == c) {
                in = true;
            }
        }
        return in != negate;
    }
    len = 1;
    return t == c;
}

bool Like_folded(const std::vector<char32_t>& pat, const std::vector<char32_t>& s) {
    size_t p = 0, i = 0;
    size_t star_p = SIZE_MAX, star_i = 0;
    while (i < s.size()) {
        if (p < pat.size() && pat[p] == '*') {
            star_p = ++p;
            star_i = i;
            continue;
        }
        size_t len = 0;
        if (p < pat.size() && Match_one(pat, p, s[i], len)) {
            p += len;
            ++i;
            continue;
        }
        if (star_p != SIZE_MAX) {
            p = star_p;
            i = ++star_i;
            continue;
        }
        return false;
    }
    while (p < pat.size() && pat[p] == '*') ++p;
    return p == pat.size();
}

// ASCII letters folded to lower case, every other byte as it is.
struct Ascii_fold_table {
    unsigned char t[256];
    constexpr Ascii_fold_table() : t() {
        for (int i = 0; i < 256; ++i) t[i] = static_cast<unsigned char>(i >= 'A' && i <= 'Z' ? i + 32 : i);
    }
};
constexpr Ascii_fold_table kFold;

// True when the bytes hold something the full matcher would read as an ASCII character although it is not one:
// the two letters whose case folding is ASCII (U+017F folds to "s", U+212A to "k"), and overlong forms of ASCII.
bool May_fold_to_ascii(const unsigned char* p, size_t n, bool s_or_k) {
    const unsigned char* end = p + n;
    for (; p < end; ++p) {
        const unsigned char b = *p;
        if (b < 0xC0) continue;
        const unsigned char next = p + 1 < end ? p[1] : 0;
        if (b == 0xC0 || b == 0xC1) return true;
        if (b == 0xE0 && next < 0xA0) return true;
        if (b == 0xF0 && next < 0x90) return true;
        if (s_or_k && b == 0xC5 && next == 0xBF) return true;
        if (s_or_k && b == 0xE2 && next == 0x84 && p + 2 < end && p[2] == 0xAA) return true;
    }
    return false;
}

bool Equal_folded(const unsigned char* p, const std::string& lit) {
    for (size_t k = 0; k < lit.size(); ++k) {
        if (kFold.t[p[k]] != static_cast<unsigned char>(lit[k])) return false;
    }
    return true;
}

bool Contains_folded(const unsigned char* s, size_t n, const std::string& lit) {
    const size_t m = lit.size();
    if (m == 0) return true;
    if (n < m) return false;
    const unsigned char first = static_cast<unsigned char>(lit[0]);
    const unsigned char* last = s + (n - m);
    for (const unsigned char* p = s; p <= last; ++p) {
        if (kFold.t[*p] == first && Equal_folded(p, lit)) return true;
    }
    return false;
}

}  // namespace

namespace dbi {

// A like pattern read once: the common forms (an ASCII text alone, after "*", before "*" or between two) are
// matched on the bytes with ASCII case folding; everything else goes through the full matcher on code points.
class Like_pattern {
public:
    Like_pattern(const unsigned char* p, int n) {
        Decode_folded(p, n, folded_);
        size_t first = 0, last = folded_.size();
        while (first < last && folded_[first] == '*') ++first;
        while (last > first && folded_[last - 1] == '*') --last;
        for (size_t i = first; i < last; ++i) {
            const char32_t c = folded_[i];
            if (c >= 0x80 || c == '*' || c == '?' || c == '#' || c == '[') return;
            literal_ += static_cast<char>(c);
        }
        const bool lead = first > 0, trail = last < folded_.size();
        kind_ = lead && trail ? Kind::contains : lead ? Kind::suffix : trail ? Kind::prefix : Kind::exact;
        s_or_k_ = literal_.find_first_of("sk") != std::string::npos;
    }

    bool Matches(const unsigned char* s, int n) const {
        if (kind_ != Kind::full) {
            const size_t len = static_cast<size_t>(n), m = literal_.size();
            bool found = false;
            switch (kind_) {
                case Kind::contains:
                    found = Contains_folded(s, len, literal_);
                    break;
                case Kind::prefix:
                    found = len >= m && Equal_folded(s, literal_);
                    break;
                case Kind::suffix:
                    found = len >= m && Equal_folded(s + (len - m), literal_);
                    break;
                case Kind::exact:
                    found = len == m && Equal_folded(s, literal_);
                    break;
                case Kind::full:
                    break;
            }
            // An ASCII match on the bytes is a match of the code points; a miss is final unless some bytes read
            // as ASCII only after decoding and folding.
            if (found || !May_fold_to_ascii(s, len, s_or_k_)) return found;
        }
        thread_local std::vector<char32_t> str;
        Decode_folded(s, n, str);
        return Like_folded(folded_, str);
    }

private:
    enum class Kind { full, contains, prefix, suffix, exact };
    Kind kind_ = Kind::full;
    std::vector<char32_t> folded_;
    std::string literal_;
    bool s_or_k_ = false;
};

}  // namespace dbi

namespace {

std::optional<QLocale> g_date_locale;

bool Is_year_first_format(const QString& fmt) {
    const qsizetype y = fmt.indexOf('y'), m = fmt.indexOf('M'), d = fmt.indexOf('d');
    return y >= 0 && (m < 0 || y < m) && (d < 0 || y < d);
}

int Month_from_word(const QString& word, const QLocale& locale) {
    QString w = word;
    if (w.endsWith('.')) w.chop(1);
    if (w.isEmpty()) return 0;
    const std::array<QLocale, 2> locales = {locale, QLocale::c()};
    for (const QLocale& l : locales) {
        for (int m = 1; m <= 12; ++m) {
            for (auto f : {QLocale::LongFormat, QLocale::ShortFormat}) {
                QString name = l.monthName(m, f);
                if (name.endsWith('.')) name.chop(1);
                if (!name.isEmpty() && name.compare(w, Qt::CaseInsensitive) == 0) return m;
                name = l.standaloneMonthName(m, f);
                if (name.endsWith('.')) name.chop(1);
                if (!name.isEmpty() && name.compare(w, Qt::CaseInsensitive) == 0) return m;
            }
        }
    }
    return 0;
}

int Full_year(int year, int digits) {
    if (digits <= 2) return year < 30 ? 2000 + year : 1900 + year;
    return year;
}

struct Token {
    enum Type { number, word, sep } type;
    QString text;
    int value = 0;
};

}  // namespace

double Db_date_value(const QDateTime& d) {
    const qint64 days = kDate_base.daysTo(d.date());
    const double fraction = d.time().msecsSinceStartOfDay() / static_cast<double>(kMs_per_day);
    // Before the base day the fraction still counts forwards from midnight, so it is subtracted.
    return days >= 0 ? days + fraction : days - fraction;
}

QDateTime Db_date_time(double value) {
    if (!std::isfinite(value)) return QDateTime();
    qint64 days = static_cast<qint64>(std::trunc(value));
    qint64 ms = std::llround(std::fabs(value - static_cast<double>(days)) * kMs_per_day);
    if (ms >= kMs_per_day) {
        ms -= kMs_per_day;
        days += value >= 0 ? 1 : -1;
    }
    return Wall_clock(kDate_base.addDays(days), QTime::fromMSecsSinceStartOfDay(static_cast<int>(ms)));
}

QDateTime Wall_clock(const QDate& date, const QTime& time) {
    return QDateTime(date, time, Qt::UTC);
}

QDateTime Wall_clock(const QDateTime& d) {
    if (!d.isValid()) return QDateTime();
    return d.timeSpec() == Qt::UTC ? d : QDateTime(d.date(), d.time(), Qt::UTC);
}

bool Db_like(const QString& pattern, const QString& value) {
    const QByteArray p = pattern.toUtf8(), v = value.toUtf8();
    const dbi::Like_pattern matcher(reinterpret_cast<const unsigned char*>(p.constData()), static_cast<int>(p.size()));
    return matcher.Matches(reinterpret_cast<const unsigned char*>(v.constData()), static_cast<int>(v.size()));
}

int Db_nocase_compare(const QString& a, const QString& b) {
    const QByteArray x = a.toUtf8(), y = b.toUtf8();
    return Nocase_bytes(reinterpret_cast<const unsigned char*>(x.constData()), x.size(),
                        reinterpret_cast<const unsigned char*>(y.constData()), y.size());
}

std::optional<QDateTime> Db_parse_date(const QString& input, const QLocale& locale) {
    const QString text = input.trimmed();
    if (text.isEmpty()) return std::nullopt;
    std::vector<Token> tokens;
    for (qsizetype i = 0; i < text.size();) {
        const QChar c = text[i];
        if (c.isDigit()) {
            qsizetype j = i;
            while (j < text.size() && text[j].isDigit()) ++j;
            Token t{Token::number, text.mid(i, j - i)};
            if (t.text.size() > 4) return std::nullopt;
            t.value = t.text.toInt();
            tokens.push_back(t);
            i = j;
        } else if (c.isLetter()) {
            qsizetype j = i;
            while (j < text.size() && (text[j].isLetter() || text[j] == '.')) ++j;
            tokens.push_back({Token::word, text.mid(i, j - i)});
            i = j;
        } else if (c.isSpace()) {
            ++i;
        } else {
            tokens.push_back({Token::sep, QString(c)});
            ++i;
        }
    }

    // The time: a number followed by ":" and a number, to the end, with an optional AM/PM word.
    size_t time_start = tokens.size();
    for (size_t k = 0; k + 2 < tokens.size(); ++k) {
        if (tokens[k].type == Token::number && tokens[k + 1].type == Token::sep && tokens[k + 1].text == ":" &&
            tokens[k + 2].type == Token::number) {
            time_start = k;
            break;
        }
    }
    QTime time(0, 0);
    if (time_start < tokens.size()) {
        std::vector<int> parts;
        int ampm = 0;  // 1 AM, 2 PM
        size_t k = time_start;
        parts.push_back(tokens[k++].value);
        while (k + 1 < tokens.size() && tokens[k].type == Token::sep && tokens[k].text == ":" &&
               tokens[k + 1].type == Token::number) {
            parts.push_back(tokens[k + 1].value);
            k += 2;
        }
        if (k < tokens.size() && tokens[k].type == Token::word) {
            const QString w = tokens[k].text;
            const auto is = [&](const QString& s) { return !s.isEmpty() && w.compare(s, Qt::CaseInsensitive) == 0; };
            if (is("AM") || is("A") || is(locale.amText())) {
                ampm = 1;
            } else if (is("PM") || is("P") || is(locale.pmText())) {
                ampm = 2;
            } else {
                return std::nullopt;
            }
            ++k;
        }
        if (k != tokens.size() || parts.size() > 3) return std::nullopt;
        int h = parts[0], m = parts[1], s = parts.size() > 2 ? parts[2] : 0;
        if (ampm != 0) {
            if (h < 1 || h > 12) return std::nullopt;
            if (ampm == 1 && h == 12) h = 0;
            if (ampm == 2 && h < 12) h += 12;
        }
        if (h > 23 || m > 59 || s > 59) return std::nullopt;
        time = QTime(h, m, s);
    }

    std::vector<Token> nums;
    int month_word = 0;
    for (size_t k = 0; k < time_start; ++k) {
        const Token& t = tokens[k];
        if (t.type == Token::number) {
            nums.push_back(t);
        } else if (t.type == Token::word) {
            const int m = Month_from_word(t.text, locale);
            if (m == 0 || month_word != 0) return std::nullopt;
            month_word = m;
        } else if (t.text != "/" && t.text != "." && t.text != "-" && t.text != ",") {
            return std::nullopt;
        }
    }
    if (nums.empty() && month_word == 0) {
        if (time_start >= tokens.size()) return std::nullopt;
        return Wall_clock(kDate_base, time);
    }

    const QString fmt = locale.dateFormat(QLocale::ShortFormat);
    const qsizetype pd = fmt.indexOf('d'), pm = fmt.indexOf('M');
    const bool day_before_month = pd >= 0 && (pm < 0 || pd < pm);
    int y = 0, m = 0, d = 0, year_digits = 4;
    if (month_word != 0) {
        if (nums.size() != 2) return std::nullopt;
        m = month_word;
        const bool first_is_year = nums[0].text.size() > 2 || nums[0].value > 31;
        const Token& ty = first_is_year ? nums[0] : nums[1];
        const Token& td = first_is_year ? nums[1] : nums[0];
        y = ty.value;
        year_digits = ty.text.size();
        d = td.value;
    } else {
        if (nums.size() != 3) return std::nullopt;
        if (nums[0].text.size() > 2 || Is_year_first_format(fmt)) {
            y = nums[0].value;
            year_digits = nums[0].text.size();
            m = nums[1].value;
            d = nums[2].value;
        } else {
            y = nums[2].value;
            year_digits = nums[2].text.size();
            d = day_before_month ? nums[0].value : nums[1].value;
            m = day_before_month ? nums[1].value : nums[0].value;
            // A day that cannot be a month is read the other way round, as typed dates always were.
            if (m > 12 && d <= 12) std::swap(m, d);
        }
    }
    y = Full_year(y, year_digits);
    const QDate date(y, m, d);
    if (!date.isValid() || y < 100) return std::nullopt;
    return Wall_clock(date, time);
}

double Db_val(const QString& text) {
    QString s;
    s.reserve(text.size());
    for (const QChar c : text) {
        if (c != ' ' && c != '\t' && c != '\n' && c != '\r') s += c;
    }
    if (s.size() >= 2 && s[0] == '&') {
        const QChar base = s[1].toUpper();
        const int radix = base == 'H' ? 16 : base == 'O' ? 8 : 0;
        if (radix == 0) return 0;
        qsizetype j = 2;
        qint64 v = 0;
        while (j < s.size()) {
            const char16_t u = s[j].unicode();
            int digit = -1;
            if (u >= '0' && u <= '9') digit = u - '0';
            if (u >= 'a' && u <= 'f') digit = u - 'a' + 10;
            if (u >= 'A' && u <= 'F') digit = u - 'A' + 10;
            if (digit < 0 || digit >= radix) break;
            v = v * radix + digit;
            ++j;
        }
        // Four hex digits or fewer stand for a 16-bit number, as the old function read them.
        if (radix == 16 && j - 2 <= 4 && v > 0x7FFF) v -= 0x10000;
        return static_cast<double>(v);
    }
    qsizetype j = 0;
    QByteArray num;
    if (j < s.size() && (s[j] == '+' || s[j] == '-')) num += static_cast<char>(s[j++].unicode());
    bool digits = false, point = false;
    while (j < s.size()) {
        const QChar c = s[j];
        if (c >= '0' && c <= '9') {
            digits = true;
            num += static_cast<char>(c.unicode());
        } else if (c == '.' && !point) {
            point = true;
            num += '.';
        } else {
            break;
        }
        ++j;
    }
    if (!digits) return 0;
    if (j < s.size() && (s[j] == 'e' || s[j] == 'E' || s[j] == 'd' || s[j] == 'D')) {
        qsizetype k = j + 1;
        QByteArray exp = "e";
        if (k < s.size() && (s[k] == '+' || s[k] == '-')) exp += static_cast<char>(s[k++].unicode());
        bool exp_digits = false;
        while (k < s.size() && s[k] >= '0' && s[k] <= '9') {
            exp += static_cast<char>(s[k++].unicode());
            exp_digits = true;
        }
        if (exp_digits) num += exp;
    }
    return std::strtod(num.constData(), nullptr);
}

namespace dbi {

void Set_date_locale(const QLocale& locale) {
    g_date_locale = locale;
}
void Reset_date_locale() {
    g_date_locale.reset();
}
QLocale Date_locale() {
    return g_date_locale ? *g_date_locale : QLocale();
}

namespace {

QString Value_text(sqlite3_value* v) {
    const auto* t = reinterpret_cast<const char*>(sqlite3_value_text(v));
    return QString::fromUtf8(t, sqlite3_value_bytes(v));
}

void Fn_like(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL) return;
    // A pattern that stays the same for the statement is read once and kept with it.
    auto* pattern = static_cast<Like_pattern*>(sqlite3_get_auxdata(ctx, 0));
    if (!pattern) {
        const auto* p = sqlite3_value_text(argv[0]);
        pattern = new Like_pattern(p, sqlite3_value_bytes(argv[0]));
        sqlite3_set_auxdata(ctx, 0, pattern, [](void* d) { delete static_cast<Like_pattern*>(d); });
        // SQLite may have dropped it at once; it must not be used then.
        pattern = static_cast<Like_pattern*>(sqlite3_get_auxdata(ctx, 0));
        if (!pattern) {
            const auto* p2 = sqlite3_value_text(argv[0]);
            const Like_pattern once(p2, sqlite3_value_bytes(argv[0]));
            const auto* s = sqlite3_value_text(argv[1]);
            sqlite3_result_int(ctx, once.Matches(s, sqlite3_value_bytes(argv[1])) ? 1 : 0);
            return;
        }
    }
    const auto* s = sqlite3_value_text(argv[1]);
    sqlite3_result_int(ctx, pattern->Matches(s, sqlite3_value_bytes(argv[1])) ? 1 : 0);
}

void Fn_cvdate(sqlite3_context* ctx, int, sqlite3_value** argv) {
    switch (sqlite3_value_type(argv[0])) {
        case SQLITE_NULL:
            return;
        case SQLITE_INTEGER:
        case SQLITE_FLOAT:
            sqlite3_result_double(ctx, sqlite3_value_double(argv[0]));
            return;
        default:
            break;
    }
    const QString text = Value_text(argv[0]);
    if (const auto d = Db_parse_date(text, Date_locale())) {
        sqlite3_result_double(ctx, Db_date_value(*d));
        return;
    }
    auto* conn = static_cast<Connection*>(sqlite3_user_data(ctx));
    conn->function_error = Db_err::type_mismatch;
    conn->function_error_text =
        QStringLiteral("Data type mismatch in criteria expression ('%1' is not a date).").arg(text);
    sqlite3_result_error(ctx, "Data type mismatch in criteria expression.", -1);
}

void Fn_val(sqlite3_context* ctx, int, sqlite3_value** argv) {
    switch (sqlite3_value_type(argv[0])) {
        case SQLITE_NULL:
            return;
        case SQLITE_INTEGER:
        case SQLITE_FLOAT:
            sqlite3_result_double(ctx, sqlite3_value_double(argv[0]));
            return;
        default:
            sqlite3_result_double(ctx, Db_val(Value_text(argv[0])));
    }
}

void Fn_len(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) return;
    const auto* p = sqlite3_value_text(argv[0]);
    const int n = sqlite3_value_bytes(argv[0]);
    // UTF-16 units, as the program's own strings count characters.
    qint64 units = 0;
    for (int i = 0; i < n; ++i) {
        const unsigned char c = p[i];
        if ((c & 0xC0) != 0x80) units += (c >= 0xF0) ? 2 : 1;
    }
    sqlite3_result_int64(ctx, units);
}

// list_holds(list, name): whether name is one of the comma-separated names of list, each taken whole without the
// blanks around it, ignoring case (an item filed under several categories belongs to each of them).
void Fn_list_holds(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL) {
        sqlite3_result_int(ctx, 0);
        return;
    }
    const QString name = Value_text(argv[1]).trimmed();
    const QString list = Value_text(argv[0]);
    for (const QStringView part : QStringView(list).split(u',')) {
        if (part.trimmed().compare(name, Qt::CaseInsensitive) == 0) {
            sqlite3_result_int(ctx, 1);
            return;
        }
    }
    sqlite3_result_int(ctx, 0);
}

bool Ascii_bytes(const unsigned char* p, int n) {
    for (int i = 0; i < n; ++i) {
        if (p[i] >= 0x80) return false;
    }
    return true;
}

// Bytes below 0xCC are ASCII, continuation bytes or lead bytes of letters below U+0300. No such letter composes with
// another, so a text of them is composed as it stands; most texts are, and are passed without a copy. Every item's
// content passes here as it is written: eight bytes at a time while they are ASCII.
bool Below_combining_bytes(const unsigned char* p, int n) {
    constexpr std::uint64_t high_bits = 0x8080808080808080ULL;
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        std::uint64_t word;
        std::memcpy(&word, p + i, sizeof word);
        if ((word & high_bits) == 0) continue;
        for (int k = i; k < i + 8; ++k) {
            if (p[k] >= 0xCC) return false;
        }
    }
    for (; i < n; ++i) {
        if (p[i] >= 0xCC) return false;
    }
    return true;
}

// The composed form of a text value that is UTF-8 and not composed yet; nullopt for anything to be kept as it is.
std::optional<QByteArray> Composed_bytes(sqlite3_value* value) {
    if (sqlite3_value_type(value) != SQLITE_TEXT) return std::nullopt;
    const auto* p = sqlite3_value_text(value);
    const int n = sqlite3_value_bytes(value);
    if (Below_combining_bytes(p, n)) return std::nullopt;
    const QUtf8StringView bytes(reinterpret_cast<const char*>(p), n);
    if (!bytes.isValidUtf8()) return std::nullopt;
    const QString text = bytes.toString();
    const QString composed = Composed_text(text);
    if (composed == text) return std::nullopt;
    return composed.toUtf8();
}

// composed(text): the text in composed form (NFC); anything else as it is, bytes that are no UTF-8 too.
void Fn_composed(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (const std::optional<QByteArray> out = Composed_bytes(argv[0])) {
        sqlite3_result_text(ctx, out->constData(), int(out->size()), SQLITE_TRANSIENT);
        return;
    }
    sqlite3_result_value(ctx, argv[0]);
}

// is_composed(value, ...): 1 when composed() would leave every value as it is.
void Fn_is_composed(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    for (int i = 0; i < argc; ++i) {
        if (Composed_bytes(argv[i])) {
            sqlite3_result_int(ctx, 0);
            return;
        }
    }
    sqlite3_result_int(ctx, 1);
}

// fold_key(text): the composed, case-folded form by which names are told apart (Fold_key); Null as the empty text.
void Fn_fold_key(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_text(ctx, "", 0, SQLITE_STATIC);
        return;
    }
    const auto* p = sqlite3_value_text(argv[0]);
    const int n = sqlite3_value_bytes(argv[0]);
    QByteArray out;
    if (Ascii_bytes(p, n)) {
        out = QByteArray(reinterpret_cast<const char*>(p), n);
        for (char& c : out) {
            if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
        }
    } else {
        out = Fold_key(Value_text(argv[0])).toUtf8();
    }
    sqlite3_result_text(ctx, out.constData(), int(out.size()), SQLITE_TRANSIENT);
}

// letters_order(text): the key of the text's place in the alphabet (Letters_order_key); Null as the empty text.
void Fn_letters_order(sqlite3_context* ctx, int, sqlite3_value** argv) {
    QByteArray out;
    const auto* p = sqlite3_value_text(argv[0]);
    const int n = sqlite3_value_bytes(argv[0]);
    // Most titles are short and ASCII: they are widened in place, without a string of their own.
    std::array<char16_t, 256> wide;
    if (n <= int(wide.size()) && Ascii_bytes(p, n)) {
        for (int i = 0; i < n; ++i) wide[size_t(i)] = char16_t(p[i]);
        out = Letters_order_key(QStringView(wide.data(), n));
    } else {
        out = Letters_order_key(sqlite3_value_type(argv[0]) == SQLITE_NULL ? QString() : Value_text(argv[0]));
    }
    sqlite3_result_blob(ctx, out.constData(), int(out.size()), SQLITE_TRANSIENT);
}

void Fn_now(sqlite3_context* ctx, int, sqlite3_value**) {
    sqlite3_result_double(ctx, Db_date_value(Now()));
}

}  // namespace

void Register_like(sqlite3* db, Connection* conn) {
    sqlite3_create_function_v2(db, "like", 2, SQLITE_UTF8 | SQLITE_DETERMINISTIC, conn, Fn_like, nullptr, nullptr,
                               nullptr);
}

void Register_dialect(sqlite3* db, Connection* conn) {
    const int det = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
    Register_like(db, conn);
    sqlite3_create_function_v2(db, "cvdate", 1, det, conn, Fn_cvdate, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "val", 1, det, conn, Fn_val, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "len", 1, det, conn, Fn_len, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "list_holds", 2, det, conn, Fn_list_holds, nullptr, nullptr, nullptr);
    // For the connection's own triggers only (Connection_triggers), never in the file's schema.
    sqlite3_create_function_v2(db, "composed", 1, det, conn, Fn_composed, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "is_composed", -1, det, conn, Fn_is_composed, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "fold_key", 1, det, conn, Fn_fold_key, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "letters_order", 1, det, conn, Fn_letters_order, nullptr, nullptr, nullptr);
    // Declared constant so that a statement takes the time once, before its first row, and not twice for every row;
    // each run of a statement takes it anew.
    sqlite3_create_function_v2(db, "now", 0, det, conn, Fn_now, nullptr, nullptr, nullptr);
    // NOCASE stays the engine's own: indexes ordered by it must read the same in every tool that opens the file,
    // and stay right after such a tool rebuilds them.
}

}  // namespace dbi
