#include "random/storm_tags.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QRegularExpression>
#include <cmath>

#include "core/collections.h"
#include "core/database.h"
#include "core/general_prefs.h"
#include "core/maps.h"
#include "core/picture_types.h"
#include "core/program_state.h"
#include "core/reentry_guard.h"
#include "core/utils.h"
#include "core/view_events.h"
#include "platform/app_error.h"
#include "platform/db_engine.h"
#include "platform/dialogs.h"
#include "platform/regular_file.h"
#include "platform/twips.h"
#include "random/storm.h"
#include "shell/preferences.h"

namespace {
constexpr int kMax_candidates = 1000;
const QString kMax_tags_text = QStringLiteral("Max number of tags (");

QSize Pixels_of(const QSizeF& twips) {
    return {std::max(1, Twips_to_px(twips.width())), std::max(1, Twips_to_px(twips.height()))};
}

// A new label as a copy of the template.
void Load_label(Storm& storm, int n) {
    storm.lab(n) = storm.lab(0);
    storm.lab(n).z = 0;
    storm.picx(n) = Storm_picture{};
    storm.state.tag_loaded[static_cast<size_t>(n)] = true;
}

// The picture of a file at the size a tag shows it (its longer side the picture size: only down for an item's link,
// up or down for a folder's pictures); a null image when there is none to show.
QImage Picture_for_tag(const Storm& storm, const QString& path, bool enlarge, QSizeF& shown) {
    const QSize natural = Picture_file_size(path);
    shown = Scaled_picture_size(Px_to_twips(natural.width()), Px_to_twips(natural.height()),
                                storm.state.picture_size * 15.0, enlarge);
    return shown.isEmpty() ? QImage() : Read_picture_at(path, Pixels_of(shown));
}

// Tag n shows the picture where its label stands; the label, hidden, takes the picture's size and carries it.
void Put_picture_on_label(Storm& storm, int n, QImage image, const QSizeF& shown, const QString& tool_tip) {
    Storm_label& l = storm.lab(n);
    Storm_picture& p = storm.picx(n);
    p.left = l.left;
    p.top = l.top;
    p.width = shown.width();
    p.height = shown.height();
    p.image = std::move(image);
    p.visible = true;
    l.visible = false;
    l.auto_size = false;
    l.width = p.width;
    l.height = p.height;
    p.tag_text = l.tag_text;
    p.tool_tip = tool_tip;
}

// Shows the picture a tag's item links to in place of its title; the text tag stays when there is none to show.
void Show_item_picture(Storm& storm, int n, const QString& title, const QString& content) {
    if (!storm.state.m_use_pictures_checked || !content.startsWith(QLatin1String("LINK="), Qt::CaseInsensitive)) return;
    const QString line = First_line(content);
    if (!Is_picture_file_name(line)) return;
    const QString path = line.mid(5).trimmed();
    if (!Path_exist(path)) return;
    QSizeF shown;
    QImage image = Picture_for_tag(storm, path, false, shown);
    if (image.isNull()) return;
    Put_picture_on_label(storm, n, std::move(image), shown, title);
}

// Whether a row becomes a tag: separators of its category and the fillers of empty maps do not.
bool Row_wanted(const QString& title, const QString& cat) {
    return title.compare(Separator_title(cat), Qt::CaseInsensitive) != 0 &&
           title.compare(kFiller_title, Qt::CaseInsensitive) != 0;
}

QString Excerpt(const QString& content, int length) {
    return content.left(length) + (content.size() > length ? QStringLiteral("...") : QString());
}
}  // namespace

void Create_item_tag(Storm& storm, int n, const QString& title, const QString& content, const QString& tag_text) {
    Load_label(storm, n);
    Storm_label& l = storm.lab(n);
    l.font_size = GLB_font_size;
    l.caption = " " + title + " ";
    l.tool_tip = Excerpt(content, 120);
    l.tag_text = tag_text;
    l.visible = true;
    storm.Color_tag(n);
    storm.Set_lab_position(n);
    storm.bring_tag_to_front(n);
    Show_item_picture(storm, n, title, content);
}

void Load_tags_from_sql(Storm& storm) {
    Storm_state& s = storm.state;
    int count = 0;
    bool too_many = false;
    // False once the row would be one tag too many: no further row is read.
    const auto accept = [&](const QString& title, const QString& content, const QString& cat, const QString& nr) {
        if (!Row_wanted(title, cat)) return true;
        if (count + 1 > kMax_storm_tags) {
            too_many = true;
            return false;
        }
        ++count;
        Create_item_tag(storm, count, title, content, nr);
        s.tag_count = count;
        return true;
    };

    if (s.sql.isEmpty() && s.map_caption.isEmpty()) {
        s.caption = QStringLiteral("TOP MAP");
        for (int i = 1; i < kAll_collections; ++i) {
            if (!accept(GLB_collection_name[i], QString(), QString(), QStringLiteral("0"))) break;
        }
    } else {
        if (!s.map_caption.isEmpty() && s.collection_idx != kAll_collections) {
            s.caption = s.map_caption;
        } else if (s.sql.contains(QLatin1String("where (date_expiry"), Qt::CaseInsensitive)) {
            s.caption = QStringLiteral("Agenda - expired items");
        } else {
            s.caption = s.collection_name;
        }
        const bool distinct = Is_category_list_sql(s.sql);
        // The rows are read forward and only until the tags are complete: a collection of thousands of items costs
        // no more than its first hundred.
        struct Enough {};
        int c_nr = -1, c_title = -1, c_content = -1, c_cat = -1;
        try {
            Open_database().ReadRows(s.sql, {}, [&](const Row_view& row) {
                if (c_cat < 0) {
                    const auto column = [&row](const char* name) {
                        const int i = row.ColumnIndex(name);
                        if (i < 0) {
                            throw App_error(Db_err::item_not_found,
                                            QStringLiteral("Item not found in this collection (field '%1').")
                                                .arg(QLatin1String(name)));
                        }
                        return i;
                    };
                    c_cat = column("cat");
                    if (!distinct) {
                        c_nr = column("item_nr");
                        c_title = column("item_title");
                        c_content = column("item_content");
                    }
                }
                bool more;
                if (distinct) {
                    const QString cat = row.Text(c_cat);
                    more = accept(cat, QString(), cat, QStringLiteral("0"));
                } else {
                    more =
                        accept(row.Text(c_title), row.Text(c_content), row.Text(c_cat), QString::number(row.Int(c_nr)));
                }
                if (!more) throw Enough{};
            });
        } catch (const Enough&) {
        }
    }
    storm.picx(0).visible = false;
    s.tag_count = count;
    s.last_item_nr = count > 0 ? storm.item_nr_of(count) : 0;
    if (too_many) {
        Msg_box(kMax_tags_text + QString::number(kMax_storm_tags) + ") exceeded. Some tags will not be shown.",
                Mb::ok_only);
    }
}

void Show_tag_content(Storm& storm) {
    Storm_state& s = storm.state;
    for (int i = 1; i <= s.tag_count; ++i) {
        Recordset_ptr rs;
        if (Query_count("Select * from repos where item_nr=" + QString::number(storm.item_nr_of(i)), rs) == 0) continue;
        const QString content = Text_or_empty(rs->Field("item_content"));
        QString content_text = " " + Excerpt(content, 60) + " ";
        const qsizetype line_end = content_text.indexOf(QRegularExpression(QStringLiteral("[\r\n]")));
        if (line_end >= 0) content_text.truncate(line_end);
        const QString title_text = " " + Text_or_empty(rs->Field("item_title")) + " ";
        storm.set_caption(i, s.show_content ? content_text : title_text);
        storm.lab(i).tool_tip = s.show_content ? title_text : content_text;
        storm.Color_tag(i);
    }
}

bool ins_item(Storm& storm) {
    Storm_state& s = storm.state;
    if (s.tag_count >= kMax_storm_tags) {
        Msg_box(kMax_tags_text + QString::number(kMax_storm_tags) + ") exceeded.", Mb::ok_only);
        return false;
    }
    storm.Clear_focus();
    const QString target = !s.collection_name.isEmpty() && !s.map_caption.isEmpty()
                               ? s.collection_name + ": " + s.map_caption
                               : Map_name_of_item(s.last_item_nr);
    if (target.isEmpty()) return false;
    const QString collection = Collection_of_map(target);
    const int collection_idx = Collection_index(collection);
    if (collection_idx == kAll_collections) {
        // "All collections" names every collection and holds no item of its own.
        Msg_box("Items cannot be added to \"" + collection + "\": open the random map of a collection.", Mb::ok_only);
        return false;
    }
    QString title;
    {
        const Reentry_guard asking(GLB_input_box_open);
        title = Input_box("Title?", "Adding item to \"" + target + "\"").trimmed();
    }
    if (title.isEmpty()) return false;
    if ((collection_idx == 11 || collection_idx == 13) && !Is_numeric_text(title)) {
        Msg_box("Item title should be numeric", Mb::ok_only);
        return false;
    }
    if (Item_exists(target, title)) {
        Msg_box("Item already exists.", Mb::ok_only);
        return false;
    }
    Database& db = Open_database();
    db.Execute("Insert into repos (collection,cat,item_title) values (?,?,?)", {collection, Cat_of_map(target), title});
    const qint64 item_nr = db.LastInsertId();
    Recordset_ptr rs;
    if (Query_count("select * from repos where item_nr=" + QString::number(item_nr), rs) == 0) {
        // The row went away between the insert and the reading: the user is told, the program goes on.
        Msg_box("error 001227", Mb::ok_only);
        return false;
    }
    const int n = s.tag_count + 1;
    s.tag_count = n;
    Create_item_tag(storm, n, title, QString(), QString::number(item_nr));
    storm.Set_current_tag(title);
    Announce_items_changed();
    return true;
}

QStringList Picture_candidates_in_folder(const QString& folder) {
    QStringList found;
    const QDir dir(folder);
    const QStringList names = dir.entryList(QDir::Files | QDir::NoDotAndDotDot, QDir::Unsorted);
    for (const QString& name : names) {
        // A link to a named pipe passes the listing's filter; only what can be read is a picture to show.
        if (!Is_picture_file_name(name) || !Is_regular_file(folder + "/" + name)) continue;
        found << folder + "/" + name;
        if (found.size() >= kMax_candidates) break;
    }
    return found;
}

QStringList Picture_candidates_from_list(const QStringList& list) {
    QStringList found;
    for (const QString& path : list) {
        // An empty entry names no picture; the others still come.
        if (path.trimmed().isEmpty()) continue;
        found << path;
        if (found.size() >= kMax_candidates) break;
    }
    return found;
}

QSizeF Scaled_picture_size(double w, double h, double side, bool enlarge) {
    if (!(w > 0) || !(h > 0)) return {};
    if (enlarge) {
        if (w > h) return {side, std::floor(h * side / w)};
        return {std::floor(w * side / h), side};
    }
    if (w > h && w > side) return {side, h * side / w};
    if (h >= w && h > side) return {w * side / h, side};
    return {w, h};
}

namespace {
bool Turned_a_quarter(const QImageReader& reader) {
    return reader.transformation() & QImageIOHandler::TransformationRotate90;
}
}  // namespace

QSize Picture_file_size(const QString& path) {
    const std::unique_ptr<QFile> file = Open_regular_file(path);
    if (!file) return {};
    QImageReader reader(file.get());
    reader.setAutoTransform(true);
    if (!reader.canRead()) return {};
    const QSize size = reader.size();
    if (!size.isValid() || size.isEmpty()) return {};
    // Shown as its orientation turns it, as in every other view: a quarter turn swaps the sides.
    return Turned_a_quarter(reader) ? size.transposed() : size;
}

QImage Read_picture_at(const QString& path, const QSize& size_px) {
    const std::unique_ptr<QFile> file = Open_regular_file(path);
    if (!file) return {};
    QImageReader reader(file.get());
    reader.setAutoTransform(true);
    // Decoding at the size shown: a picture of many megapixels never lies whole in memory when its format can
    // scale while it decodes, and one that cannot and is too large is refused by the reader, not the program.
    // The reader scales before it turns.
    const QSize stored_px = Turned_a_quarter(reader) ? size_px.transposed() : size_px;
    if (size_px.isValid() && reader.size().isValid() && reader.size() != stored_px) reader.setScaledSize(stored_px);
    QImage image = reader.read();
    if (image.isNull()) return {};
    if (image.size() != size_px && size_px.isValid()) {
        image = image.scaled(size_px, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    return image;
}

Picture_tag_loader::Picture_tag_loader(Storm& storm, const QStringList& candidates)
    : storm_(storm), candidates_(candidates), drawn_(static_cast<size_t>(candidates.size()) + 1, false) {
    storm_.state.picture_tags = true;
    const auto count = candidates_.size();
    if (count > kMax_picture_tags) {
        Msg_box(kMax_tags_text + QString::number(kMax_picture_tags) + ") exceeded. " +
                    Count_text(count - kMax_picture_tags, "tag") + " will not be shown.",
                Mb::ok_only);
    }
}

bool Picture_tag_loader::done() const {
    return created_ >= kMax_picture_tags || drawn_count_ >= candidates_.size();
}

bool Picture_tag_loader::step() {
    if (done()) return false;
    const int count = static_cast<int>(candidates_.size());
    int j = static_cast<int>(count * storm_.rnd()) + 1;
    if (j > count) j = count;
    while (drawn_[static_cast<size_t>(j)]) j = j % count + 1;
    drawn_[static_cast<size_t>(j)] = true;
    ++drawn_count_;
    const QString path = candidates_.at(j - 1);

    QSizeF shown;
    QImage image = Picture_for_tag(storm_, path, true, shown);
    // A picture that cannot be read (damaged, empty, too large for its format) gets no tag; another is drawn.
    if (image.isNull()) return !done();

    const int t = created_ + 1;
    Load_label(storm_, t);
    Storm_label& l = storm_.lab(t);
    l.caption = " " + path + " ";
    l.tool_tip = File_name_of(path);
    l.tag_text = path;
    l.visible = false;
    storm_.Color_tag(t);
    storm_.Set_lab_position(t);
    Put_picture_on_label(storm_, t, std::move(image), shown, File_name_of(path));
    storm_.bring_tag_to_front(t);
    created_ = t;
    storm_.state.tag_count = created_;
    return !done();
}
