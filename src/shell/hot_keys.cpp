/*
 * Turns key presses into program-wide actions and writes the text that lists them. A press comes
 * in through the event filter that Pass_keys_to_hot_keys puts on a window, or through a direct
 * call of Global_hot_keys. The Qt key and its modifiers become a numeric code and a mask, and
 * Act_on_key compares these with the fixed combinations first and the hot keys of the collections
 * last. A key code set to 0 is the sign on the way back that the key was taken. The fixed lines of
 * Hot_keys_text are written by hand, so a combination changed in Act_on_key has to be changed
 * there too.
 */
#include "shell/hot_keys.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QChildEvent>
#include <QComboBox>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStringList>
#include <QTextEdit>
#include <QWidget>
#include <exception>

#include "core/collections.h"
#include "core/common.h"
#include "core/edition.h"
#include "core/params.h"
#include "core/reentry_guard.h"
#include "core/view_hooks.h"
#include "platform/dialogs.h"
#include "shell/active_view.h"
#include "shell/f_ghost.h"
#include "shell/f_msgbox.h"
#include "shell/restart.h"
#include "shell/window_manager.h"

namespace {
// These are compared with what Hot_key_code returns, so a value here has to agree with its table:
// F3 comes out there as 112 + 2 = 114.
constexpr int kKey_alt = 18;
constexpr int kKey_F3 = 114;
constexpr int kKey_F4 = 115;
constexpr int kKey_F6 = 117;
constexpr int kKey_F11 = 122;
constexpr int kKey_F1 = 112;
constexpr int kKey_0 = 48;
constexpr int kKey_1 = 49;
constexpr int kKey_Q = 81;
constexpr int kKey_Z = 90;
// Lies above kKey_Z, so a key without a code of its own does not get as far as the collection
// lookup.
constexpr int kKey_other = 255;

const QString kCrlf = QStringLiteral("\r\n");
const QString kTabs = QStringLiteral("\t\t");
// The object name by which Pass_keys_to_hot_keys recognises a window that already has its filter.
const QString kPreview_name = QStringLiteral("hot_key_preview");

// The collection whose hot key is the key's character, 0 for none.
int Collection_of_hot_key(int key_code) {
    const QString key = QChar(key_code);
    // Collections count from 1, which leaves 0 free for "none". When two share a hot key, the
    // lower number wins. An empty hot key cannot match, as key holds one character.
    for (int n = 1; n <= kCollection_count; ++n) {
        if (GLB_collection_hot_key[n].compare(key, Qt::CaseInsensitive) == 0) return n;
    }
    return 0;
}

// The keys that take a key; false when the key is none of them.
bool Act_on_key(int shift, int key_code) {
    if (key_code == kKey_F4 && shift == 0 && GLB_collection_enabled[1]) {
        Open_single_window(Single_kind::global_find);
        return true;
    }
    // The modifiers are not tested here, so F6 finds maps with Ctrl, Alt or Shift held as well.
    if (key_code == kKey_F6) {
        Find_map();
        return true;
    }
    if (key_code == kKey_F11 && GLB_collection_enabled[2]) {
        // Both flags compare the whole mask: Alt+F11 sets the first and Ctrl+F11 the second, while
        // Ctrl+Alt+F11 (mask 6) sets neither.
        Open_collection(2, shift == kAlt_mask, shift == kCtrl_mask, true, false);
        return true;
    }
    if (key_code == kKey_F3) {
        if (shift == kCtrl_mask) {
            Open_calendar();
        } else if (shift == kAlt_mask) {
            Open_single_window(Single_kind::file_search);
        }
        return true;
    }
    // Masks 0 and 1 are no modifier and Shift alone, which is ordinary typing. It leaves here,
    // before letters and digits are looked at.
    if (shift < kCtrl_mask) return false;
    if (shift == kAlt_mask && key_code == kKey_0) {
        Open_top_map();
        return true;
    }
    if (shift == kAlt_mask && key_code == kKey_1) {
        Carica_start_maps(true);
        return true;
    }
    if (shift == kAlt_mask && key_code == kKey_Z) {
        Close_all_windows();
        return true;
    }
    // The hot-key list names CTL+F1 as the key that shows it.
    if (shift == kCtrl_mask && key_code == kKey_F1) {
        Show_hot_keys();
        return true;
    }
    if (shift == kCtrl_mask && key_code == kKey_Q) {
        // The quit keeps the main window's place itself, once a database file deleted or moved is settled.
        Quit_program();
        return true;
    }
    // The fixed combinations above win over a collection's hot key: with hot key Q, Ctrl+Q still
    // quits, while Alt+Q opens that collection's map. Ctrl and Alt together give mask 6 and match
    // neither side.
    if ((shift == kCtrl_mask || shift == kAlt_mask) && key_code < kKey_Z) {
        if (const int n = Collection_of_hot_key(key_code)) {
            Open_collection(n, shift == kAlt_mask, false, false, false);
            return true;
        }
    }
    return false;
}

// A box where text is typed or selected.
bool Is_text_box(const QWidget* w) {
    // A null w, when no widget has the focus, fails each cast and ends as false.
    if (qobject_cast<const QLineEdit*>(w) || qobject_cast<const QTextEdit*>(w) ||
        qobject_cast<const QPlainTextEdit*>(w) || qobject_cast<const QAbstractSpinBox*>(w))
        return true;
    const auto* combo = qobject_cast<const QComboBox*>(w);
    return combo && combo->isEditable();
}

// The keys a text box has for its own text, as on every desktop: select all, undo and redo, cut, copy and paste.
bool Is_text_box_key(Qt::KeyboardModifiers modifiers, int qt_key) {
    // The keypad mark is taken off because it would make the sequence differ from a standard
    // binding that lacks it.
    const QKeySequence pressed(QKeyCombination(modifiers & ~Qt::KeypadModifier, Qt::Key(qt_key)));
    for (const QKeySequence::StandardKey k : {QKeySequence::SelectAll, QKeySequence::Undo, QKeySequence::Redo,
                                              QKeySequence::Cut, QKeySequence::Copy, QKeySequence::Paste}) {
        // The platform may bind several sequences to one action, so the pressed one is looked up
        // in the whole list.
        if (QKeySequence::keyBindings(k).contains(pressed)) return true;
    }
    return false;
}

// Sees the key presses of a window and of everything inside it, also of controls added later.
class Hot_key_preview : public QObject {
public:
    // The window is the parent, so the filter is deleted with it and can be found among its direct
    // children.
    explicit Hot_key_preview(QWidget* window) : QObject(window) {
        setObjectName(kPreview_name);
        Watch(window);
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::ChildAdded) {
            QObject* child = static_cast<QChildEvent*>(event)->child();
            // The child may still be under construction when this event arrives, so nothing beyond
            // its being a widget is relied on.
            if (child->isWidgetType()) Watch(static_cast<QWidget*>(child));
        } else if (event->type() == QEvent::KeyPress) {
            // A key a control leaves goes up to its parent and comes by again: the hot keys took it the first time
            // or take it never.
            if (Global_hot_keys(static_cast<QKeyEvent*>(event))) {
                // Returning true keeps the key from the control. The accepted mark keeps it from
                // going up to the parent, where this filter would act on it a second time.
                event->accept();
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    // Installing twice keeps one filter.
    void Watch(QWidget* w) {
        w->installEventFilter(this);
        // findChildren goes down through the levels, so a child that arrives with controls already
        // inside it is covered whole. Later additions announce themselves by ChildAdded on a
        // watched widget.
        for (QWidget* child : w->findChildren<QWidget*>()) child->installEventFilter(this);
    }
};

QString Entry(const QString& key, const QString& description) {
    return key + kTabs + description;
}

QString Quoted(const QString& name) {
    return "\"" + name + "\"";
}

// Sorts the entries among themselves and appends them. Lines already there stay in place, so a
// heading keeps its position above its section.
void Add_sorted(QStringList& lines, const QStringList& entries) {
    Sorted_list sorted;
    for (const QString& e : entries) sorted.AddItem(e);
    for (int i = 0; i < sorted.ListCount(); ++i) lines << sorted.List(i);
}

// The collections the key list names: every one with a hot key but Contacts (F11) and the mind-management ones.
bool Listed(int n) {
    return n != 2 && !GLB_collection_mind_mgt[n] && !GLB_collection_hot_key[n].isEmpty();
}
}  // namespace

int Hot_key_code(int qt_key) {
    // Qt numbers letters and digits by their character codes, so Key_A is already 65 and needs no
    // conversion.
    if (qt_key >= Qt::Key_A && qt_key <= Qt::Key_Z) return qt_key;
    if (qt_key >= Qt::Key_0 && qt_key <= Qt::Key_9) return qt_key;
    if (qt_key >= Qt::Key_F1 && qt_key <= Qt::Key_F24) return 112 + (qt_key - Qt::Key_F1);
    switch (qt_key) {
        // The result is -1 and not 0, because Global_hot_keys would read 0 as a key that was
        // taken.
        case 0:
        case Qt::Key_unknown:
            return -1;
        case Qt::Key_Backspace:
            return 8;
        // Qt reports Shift+Tab as Key_Backtab; both give 9, and Shift shows in the mask.
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
            return 9;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            return 13;
        case Qt::Key_Shift:
            return 16;
        case Qt::Key_Control:
            return 17;
        case Qt::Key_Alt:
            return kKey_alt;
        case Qt::Key_Pause:
            return 19;
        case Qt::Key_CapsLock:
            return 20;
        case Qt::Key_Escape:
            return 27;
        case Qt::Key_Space:
            return 32;
        case Qt::Key_PageUp:
            return 33;
        case Qt::Key_PageDown:
            return 34;
        case Qt::Key_End:
            return 35;
        case Qt::Key_Home:
            return 36;
        case Qt::Key_Left:
            return 37;
        case Qt::Key_Up:
            return 38;
        case Qt::Key_Right:
            return 39;
        case Qt::Key_Down:
            return 40;
        case Qt::Key_Insert:
            return 45;
        case Qt::Key_Delete:
            return 46;
        case Qt::Key_Menu:
            return 93;
        default:
            return kKey_other;
    }
}

int Hot_key_shift(Qt::KeyboardModifiers modifiers) {
    // Ctrl+Shift gives 1 | 2 = 3. Other modifiers, such as the keypad mark, are dropped, so they
    // cannot upset the exact mask comparisons in Act_on_key.
    return (modifiers & Qt::ShiftModifier ? kShift_mask : 0) | (modifiers & Qt::ControlModifier ? kCtrl_mask : 0) |
           (modifiers & Qt::AltModifier ? kAlt_mask : 0);
}

void Global_hot_keys(int shift, int& key_code) {
    // Alt pressed by itself can arrive as code 18 with mask 4, which would otherwise run on into
    // the collection lookup.
    if (key_code == kKey_alt && shift == kAlt_mask) return;
    try {
        if (Act_on_key(shift, key_code)) key_code = 0;
    } catch (const std::exception& e) {
        // Key handlers have nowhere to send the error; the key counts as taken.
        Show_error(e);
        key_code = 0;
    }
}

bool Global_hot_keys(Qt::KeyboardModifiers modifiers, int qt_key) {
    int code = Hot_key_code(qt_key);
    if (code < 0) return false;
    // In a text box its own keys work on its text (Ctrl+A selects it); the hot keys stay everywhere else.
    if (Is_text_box(QApplication::focusWidget()) && Is_text_box_key(modifiers, qt_key)) return false;
    // The call changes the local code. For Ctrl+Q it goes in as 81 with mask 2 and comes back as
    // 0, which makes the result true; a key nobody wanted comes back unchanged.
    Global_hot_keys(Hot_key_shift(modifiers), code);
    return code == 0;
}

bool Global_hot_keys(const QKeyEvent* event) {
    return event && Global_hot_keys(event->modifiers(), event->key());
}

void Pass_keys_to_hot_keys(QWidget* window) {
    // A second call for the same window adds nothing. The search stays with direct children, so
    // the filter of a widget further inside does not count as this window's own.
    if (window && !window->findChild<QObject*>(kPreview_name, Qt::FindDirectChildrenOnly)) {
        new Hot_key_preview(window);
    }
}

// Names, hot keys and enabled marks are read at each call, so a change to them shows the next time
// the list is built.
QString Hot_keys_text() {
    QStringList lines;
    lines << "Functions generally applicable:"
          << "";
    lines << Entry("CTL+Q", "Quit program") << Entry("ALT+Z", "Close all maps") << Entry("CTL+F1", "Display hot keys")
          << Entry("ALT+F3", "File search") << Entry("F4", "Global Search");
    if (GLB_collection_enabled[1]) lines << Entry("CTL+F3", "Open Calendar");
    lines << Entry("F6", "Find map") << "CTL+SHIFT+T\tInsert current date/time in text box being edited";
    // Many window managers take ALT+click for moving windows; CTL+ALT+click does the same everywhere.
    lines << "ALT+click\tToolbar collection button: open the other view (or CTL+ALT+click)";

    QStringList tables;
    for (int n = 1; n <= kCollection_count; ++n) {
        if (Listed(n))
            tables << Entry("CTL+" + GLB_collection_hot_key[n], "Open table " + Quoted(GLB_collection_name[n]));
    }
    // Collection 2 is left out by Listed and added here, since it opens with F11 and not with a
    // CTL+character key.
    if (GLB_collection_enabled[2]) tables << Entry("F11", "Open table " + Quoted(GLB_collection_name[2]));
    lines << "";
    Add_sorted(lines, tables);

    QStringList maps;
    // The bound is exclusive: kAll_collections itself gets no map line, while the table loop above
    // runs up to and including kCollection_count.
    for (int n = 1; n < kAll_collections; ++n) {
        if (Listed(n)) maps << Entry("ALT+" + GLB_collection_hot_key[n], "Open map " + Quoted(GLB_collection_name[n]));
    }
    if (GLB_collection_enabled[2]) maps << Entry("ALT+F11", "Open map " + Quoted(GLB_collection_name[2]));
    // Added before the sort, so these two take their places among the collections' map lines.
    maps << Entry("ALT+0", "Open top map") << Entry("ALT+1", "Open start map");
    lines << "";
    Add_sorted(lines, maps);

    lines << ""
          << "Functions applicable to the active collection table (if any):"
          << "";
    lines << Entry("F2", "Edit selected record (if any)") << Entry("F3", "Find in current collection table")
          << Entry("F12", "Save changes (if any)") << Entry("ESC", "Skip edit operation (if any) else close table")
          << Entry("DEL", "Delete selected record");

    lines << ""
          << "Functions applicable to the active tag map (if any):"
          << "";
    Add_sorted(lines,
               {Entry("DEL", "Delete selected tag"), Entry("CTL+DEL", "Delete map"), Entry("F2", "Rename tag"),
                Entry("CTL+F2", "Rename map"), Entry("F5", "Map autosize on/off"),
                Entry("F6", "Create map from selected tag"), Entry("F7", "Sort tags alphabetically"),
                Entry("F8", "Insert reference to another tag map"), Entry("F9", "Show/hide content of selected tag")});
    // These follow the sorted block in the order written, as they do not pass through Add_sorted.
    lines << Entry("F10", "Edit content of selected tag") << Entry("INS", "Create tag")
          << Entry("I", "Random item view of selected item")
          << "ALT+double click\tOpen the other view of a collection or category (or CTL+ALT+double click)";

    lines << ""
          << "[end of list]";
    return lines.join(kCrlf);
}

void Show_hot_keys() {
    Show_text_window(Hot_keys_text(), GLB_program_title + " - Hot keys");
}

void Find_map() {
    QString answer;
    {
        // The inner block limits the guard to the question, so it is gone before the map list
        // opens.
        const Reentry_guard asking(GLB_input_box_open);
        answer = Input_box("Character string to search for? \n(* = show all maps)", "Find map by string in title", "*");
    }
    Map_list_request request{answer.trimmed()};
    // An empty or blank answer ends here and leaves the stored filter as it was. This test has to
    // come before "*" is turned into an empty text, or asking for all maps would count as no
    // answer.
    if (request.find_text.isEmpty()) return;
    if (request.find_text == "*") request.find_text.clear();
    // The stored filter is the trimmed text: " tax " is kept as "tax", and "*" as an empty text.
    Set_gen_param("last_topic_filter", request.find_text);
    Open_map_list(request);
}
