#pragma once

#include <QString>
#include <functional>
#include <vector>

#include "table/key_notation.h"

// What running the current row of a table does, decided from its title and content, the first that applies: a key
// script in the content; a web address in the content, then in the title; "DIAL=" a number; "LINK=" a path; a path
// (an absolute one, or one in the home folder); a reference "> " to a map in the title, then in the content's first
// line (a map that does not exist is reported); an e-mail address in a contact; else the item editor.
enum class Run_kind { key_script, web_content, web_title, dial, link, path, map, map_not_found, mail, zoom };
struct Run_decision {
    Run_kind kind = Run_kind::zoom;
    QString target;
};
Run_decision Decide_run(const QString& title, const QString& content, int collection_idx,
                        const std::function<bool(const QString& map_key)>& map_exists);

// One line of a key script ("#SCRIPTSTART#" ... "#SCRIPTEND#").
struct Script_step {
    enum class Kind { run, wait, keys, format_error };
    Kind kind = Kind::run;
    QString text;          // the path, the keys, or the time text that is no number
    double seconds = 0;    // wait
    QString window_title;  // wait for a window whose title begins with it
};
// The steps of the script in a content: the lines after the marker line up to "#SCRIPTEND#" (any letter case),
// each ended by a line break (a last line without one is not run). A wait whose time is no number ends the script
// with a format_error step.
std::vector<Script_step> Parse_key_script(const QString& content);

// What a running key script does outside the table, so that tests can stand in for the desktop.
class Key_script_host {
public:
    virtual ~Key_script_host() = default;
    virtual void run_path(const QString& path) = 0;
    // Gives the keyboard focus to a top-level window whose title begins with the text; false when there is none.
    virtual bool activate_window(const QString& title_start) = 0;
    virtual void send_keys(const std::vector<Key_step>& keys) = 0;
    virtual void message(const QString& text) = 0;
    virtual qint64 elapsed_ms() = 0;
    // Lets pending window events run (a short pause when there are none).
    virtual void yield() = 0;
};
// Runs the steps in order: a "Format error: " or a "Time out" while waiting for a window ends the script, as does a
// KEYS= line whose notation is broken (its message says why).
void Run_key_script(const std::vector<Script_step>& steps, Key_script_host& host);
