/*
 * Does the bookkeeping and arithmetic behind a window of randomly chosen entries, without touching
 * the window itself. Random draws come in as a number r, so the same r and state give the same
 * choice. The history and the picture cycle keep state between calls; the other functions work
 * from their arguments alone, apart from the folder listing, which reads the disk. Numbers out of
 * range are mostly brought to a usable value instead of being reported.
 */
#include "random/random_item_choice.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/regular_file.h"
#include "core/picture_types.h"
#include "shell/active_view.h"
#include "shell/preferences.h"

// Can only shorten, so reset_size() has to come first when a larger set follows a smaller one. A
// negative count gives 0, and pos_ stays where it is.
void Random_item_history::limit_size(qint64 count) {
    if (count < size_) size_ = static_cast<int>(std::max<qint64>(count, 0));
}

// After steps back, the new entry overwrites the one that followed, while later ones stay
// reachable: with 1 to 5 filled and pos_ 3, it goes to 4 and 5 is kept.
void Random_item_history::record(const Random_item_entry& entry) {
    if (pos_ >= size_) {
        for (int i = 1; i < size_; ++i) entries_[i] = entries_[i + 1];
    } else {
        ++pos_;
    }
    // A history shortened below the position keeps writing where the user stands.
    if (pos_ >= 1 && pos_ <= kCapacity) entries_[pos_] = entry;
}

bool Random_item_history::step_forward() {
    if (pos_ >= size_ || Entry_empty(at(pos_ + 1))) return false;
    ++pos_;
    return true;
}

bool Random_item_history::step_back() {
    if (pos_ < 2) return false;
    --pos_;
    return true;
}

void Random_item_history::clear() {
    entries_.fill(Random_item_entry{});
    pos_ = 0;
}

Random_item_entry Random_item_history::at(int position) const {
    if (position < 1 || position > kCapacity) return {};
    return entries_[position];
}

// With n = 4 and r = 0.6, k is 2; if 2 and 3 are used, the search wraps and takes 0.
int Picture_cycle::draw(double r) {
    const int n = count();
    if (n == 0) return -1;
    int k = std::clamp(static_cast<int>(std::floor(n * r)), 0, n - 1);
    if (used_[k]) {
        int free = -1;
        for (int step = 1; step <= n && free < 0; ++step) {
            const int candidate = (k + step) % n;
            if (!used_[candidate]) free = candidate;
        }
        if (free >= 0) {
            k = free;
        } else {
            std::fill(used_.begin(), used_.end(), false);
        }
    }
    used_[k] = true;
    return k;
}

qint64 Random_record_position(double r, qint64 count) {
    if (count <= 0) return 0;
    // The clamp also keeps r = 1, or a product rounded up to count, on the last record.
    return std::clamp<qint64>(static_cast<qint64>(std::floor(r * static_cast<double>(count))), 0, count - 1);
}

qint64 Position_after_separator(qint64 position, qint64 count) {
    return position + 1 >= count ? 0 : position + 1;
}

QStringList Pictures_in_folder(const QString& folder, int limit) {
    QStringList found;
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) return found;
    QDirIterator it(folder, QDir::Files | QDir::NoDotAndDotDot);
    while (it.hasNext() && found.size() < limit) {
        const QString path = it.next();
        const QString name = it.fileName();
        // A link to a named pipe passes the listing's filter; only what can be read is a picture to show.
        if (Is_picture_file_name(name) && Is_regular_file(path)) found << path;
    }
    return found;
}

QString Selection_sql(const QString& map_key) {
    if (map_key.trimmed().isEmpty()) return QStringLiteral("Select * from repos");
    return Choice_query(map_key, true);
}

int Change_interval_ms(double seconds) {
    if (!std::isfinite(seconds) || seconds <= 0) return kDefault_change_ms;
    // Compared while still a double, since converting a value too large for int is undefined.
    const double ms = std::round(seconds * 1000);
    if (ms >= std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
    return std::max(kMin_change_ms, static_cast<int>(ms));
}

int Effect_interval_ms(double milliseconds) {
    // Infinity also gives the shortest interval, not the one-hour ceiling below.
    if (!std::isfinite(milliseconds)) return kMin_effect_ms;
    return static_cast<int>(std::clamp(std::round(milliseconds), double(kMin_effect_ms), 3600.0 * 1000));
}

Modulation_answer Read_modulation_interval(QString answer) {
    if (answer.isEmpty()) return {};
    // "2,5" becomes 2.5; a second comma stays in the text for the numeric check.
    if (const qsizetype comma = answer.indexOf(','); comma >= 0) answer[comma] = '.';
    if (!Is_numeric_text(answer)) return {Modulation_answer::Kind::invalid, 0};
    const double value = Lenient_number(answer);
    if (!std::isfinite(value)) return {Modulation_answer::Kind::invalid, 0};
    return {Modulation_answer::Kind::value, std::clamp(value, 1.0, 300.0)};
}

QString Str_number(double value) {
    // Seven significant digits at most, so 12345678 becomes " 1.234568e+07".
    const QString text = QString::number(value, 'g', 7);
    return value < 0 ? text : " " + text;
}
