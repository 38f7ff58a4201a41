#pragma once

#include <QColor>
#include <QMessageBox>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class QColor;
class QDialog;
class QWidget;

// Message box buttons, icons and answers, with the values the callers compare against.
namespace Mb {
constexpr int ok_only = 0, ok_cancel = 1, abort_retry_ignore = 2, yes_no_cancel = 3, yes_no = 4, retry_cancel = 5;
constexpr int critical = 16, question = 32, exclamation = 48, information = 64;
constexpr int default_button2 = 256, default_button3 = 512;
constexpr int ok = 1, cancel = 2, abort = 3, retry = 4, ignore = 5, yes = 6, no = 7;
}  // namespace Mb

struct Msg_request {
    QString text;
    int buttons = Mb::ok_only;  // buttons + icon + default button
    QString caption;            // empty: the application's title
    QStringList button_texts;   // when given, the buttons' own captions in order; the answers stay the same
};

// open_or_new: an open dialog that also takes the name of a file that does not exist yet (the caller creates it).
enum class File_dialog_kind { open, save, open_or_new };

struct File_dialog_request {
    File_dialog_kind kind = File_dialog_kind::open;
    QString title;
    QString filter;  // "Description|*.ext|Other|*.a;*.b"
    QString initial_dir;
    QString file_name;  // default file name
};

// Every modal question of the program goes through the installed answerer; tests install a scripted one.
class Dialog_answerer {
public:
    virtual ~Dialog_answerer() = default;
    virtual int msg_box(const Msg_request& request) = 0;
    // nullopt when the user cancelled.
    virtual std::optional<QString> input_box(const QString& prompt, const QString& title,
                                             const QString& default_text) = 0;
    // An input box whose typed characters are hidden; nullopt when the user cancelled. Answerers that show no real
    // dialog may leave it to input_box.
    virtual std::optional<QString> password_box(const QString& prompt, const QString& title) {
        return input_box(prompt, title, QString());
    }
    virtual std::optional<QString> file_dialog(const File_dialog_request& request) = 0;
    virtual std::optional<QColor> color_dialog(const QColor& initial, const QString& title) = 0;
    virtual std::optional<QString> folder_dialog(const QString& title, const QString& initial_dir) = 0;
};

// Installs an answerer (nullptr restores the one with real dialogs); the caller keeps ownership.
void Set_dialog_answerer(Dialog_answerer* answerer);
Dialog_answerer& Current_answerer();

// The application's title, used as the caption of message boxes that have none of their own.
void Set_application_title(const QString& title);
QString Application_title();

// The standard icon a message box shows for its buttons-and-icon value.
QMessageBox::Icon Message_icon(int buttons);

int Msg_box(const QString& text, int buttons = Mb::ok_only, const QString& caption = QString());
// Gives a message box its text cut to fit the screen: a word wider than the box may be (a long file name) loses its
// middle, and so does a text too long to read in one box.
void Set_message_box_text(QMessageBox& box, const QString& text);

// What to do with a text the user edited when the stored one was changed elsewhere since it was read.
enum class Conflict_choice { keep_mine, take_theirs, cancel };
// Asks with the buttons "Keep mine", "Take theirs" and "Cancel" (the answers yes, no and cancel of a message box,
// which is what a scripted answerer gives).
Conflict_choice Ask_conflict(const QString& text, const QString& caption);
// The empty text when cancelled, as the callers expect.
QString Input_box(const QString& prompt, const QString& title = QString(), const QString& default_text = QString());
// A password asked with its characters hidden; nullopt when cancelled. Never log or store the answer.
std::optional<QString> Password_box(const QString& prompt, const QString& title = QString());
// The chosen file, colour or folder; nullopt when the user cancelled (Cancel, Esc, the close box), which ends only
// the caller's command. The result cannot be ignored nor taken as a plain value by mistake.
[[nodiscard]] std::optional<QString> Show_file_dialog(const File_dialog_request& request);
[[nodiscard]] std::optional<QColor> Show_color_dialog(const QColor& initial, const QString& title);
[[nodiscard]] std::optional<QString> Show_folder_dialog(const QString& title, const QString& initial_dir);

// "Desc|*.a|Other|*.b;*.c" -> "Desc (*.a);;Other (*.b *.c)"
QString Qt_file_filter(const QString& filter);

// The window that modal dialogs are centred on, when there is one.
void Set_dialog_parent(QWidget* parent);

// Every question of the program is a dialog of this layer: the functions above, and the program's own modal windows
// shown with Exec_modal (or inside a Modal_dialog_scope). While one is open the layer knows it, switches the wait
// pointer off (and on again afterwards), and checks that no transaction is open: a question is asked before a
// transaction begins, never inside one.
class Modal_dialog_scope {
public:
    // what: the dialog, for the report of one opened inside a transaction.
    explicit Modal_dialog_scope(const QString& what);
    ~Modal_dialog_scope();
    Modal_dialog_scope(const Modal_dialog_scope&) = delete;
    Modal_dialog_scope& operator=(const Modal_dialog_scope&) = delete;

private:
    bool wait_pointer_was_on_;
};
// Runs a modal window of the program's own inside a Modal_dialog_scope; the window's result.
int Exec_modal(QDialog& dialog);

// True while a dialog of the program (or any modal window) is open.
bool Modal_dialog_open();
// True while the timers that write (the minute tick, automatic selections, refreshes) must wait: a dialog or a
// transaction is open. They try again at their next tick.
bool Timer_work_must_wait();

// What happens when a dialog opens while a transaction of its own thread is open. The program reports it as a
// warning and goes on; the tests install a handler that fails the test. nullptr restores the warning.
using Dialog_in_transaction_handler = std::function<void(const QString& what)>;
void Set_dialog_in_transaction_handler(Dialog_in_transaction_handler handler);
