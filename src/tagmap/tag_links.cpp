/*
 * Turns the current tag's item into a link to a file or folder. Both commands first let May_link
 * refuse or ask for confirmation, then obtain a path, and only then let Set_link change anything.
 * Set_link updates the tag before saving, because Save_map_items writes what the model holds.
 */
#include "tagmap/tag_links.h"

#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QPlainTextEdit>
#include <QPointer>

#include "core/common.h"
#include "core/links.h"
#include "core/maps.h"
#include "core/params.h"
#include "core/utils.h"
#include "core/view_events.h"
#include "platform/app_error.h"
#include "platform/dialogs.h"
#include "shell/folder_picker.h"
#include "tagmap/f_tagmap.h"
#include "tagmap/tag_positions.h"

namespace {
const QString kLink_prefix = QStringLiteral("LINK=");

// The checks both commands start with; false when the command ends there.
bool May_link(f_tagmap& map) {
    const int i = map.idx();
    // Without a valid current tag the command ends silently.
    if (i < 1 || i > map.model.VL_nr_items) return false;
    const Tag& t = map.model.tag(i);
    if (map.model.map.VL_is_top_map || Map_exists(t.title, true)) {
        Msg_box(kLink_not_available, Mb::ok_only);
        return false;
    }
    // Content that merely repeats the title is replaced without asking.
    if (!t.content.isEmpty() && !Same_text(t.content, t.title)) {
        const QString question =
            "Do you want to replace the item's current content? (\"" + t.content.left(30) + "...\")";
        if (Msg_box(question, Mb::ok_cancel) != Mb::ok) return false;
    }
    return true;
}

// The new content in the tag, the preview and the caption mark, then the item's row.
void Set_link(f_tagmap& map, const QString& path) {
    const int i = map.idx();
    Tag& t = map.model.tag(i);
    t.content = kLink_prefix + path;
    map.VL_current_content = t.content;
    if (!map.fra_edit()->isHidden()) {
        // Signals are blocked so that filling the box does not count as typing by the user. The
        // text is then read back, since the box may hold line ends differently from the content.
        map.Edit_box()->blockSignals(true);
        map.Edit_box()->setPlainText(t.content);
        map.Edit_box()->blockSignals(false);
        map.VL_preview_text = map.Edit_box()->toPlainText();
    }
    if (static_cast<size_t>(i) < map.model.VL_button_captions.size()) {
        QString& caption = map.model.VL_button_captions[static_cast<size_t>(i)];
        // The mark is added once, however often the link is replaced.
        if (!caption.endsWith('^')) caption += '^';
        map.pan_pan()->update(map.Tag_rect(i));
    }
    Save_map_items(map);
    // This map shows the link already; the other views (a table showing the item) read it again.
    Announce_items_changed(map.model.map.VL_colcat);
}

}  // namespace

void m_insert_link_to_a_file_Click(f_tagmap& map) {
    if (!May_link(map)) return;
    const QString path = Choose_link_file();
    if (path.isEmpty()) return;
    QPointer<f_tagmap> self(&map);
    Set_link(map, path);
    // Set_link saves and broadcasts, so the map is checked before the path is remembered.
    if (self) Set_gen_param("last_link_path", path);
}

void m_insert_link_to_directory_Click(f_tagmap& map) {
    if (!May_link(map)) return;
    const QString dir = Show_folder_picker(Selected_dir());
    // An empty or unstorable path ends the command before the tag is touched.
    if (dir.isEmpty() || !Path_is_storable(dir)) return;
    Set_link(map, dir);
}
