/*
 * Decides what running an item means from its title and content, and reads and plays key scripts.
 * The decision only names a kind and its text; it carries nothing out. A script is first parsed
 * into steps, which are then played in order against a host that supplies the launching, the key
 * sending, the clock and the messages. Playing stops at the first step that fails.
 */
#include "table/run_item.h"

#include "core/items.h"
#include "core/links.h"
#include "core/utils.h"

namespace {
bool Starts(const QString& s, const char* prefix) {
    return s.startsWith(QLatin1String(prefix), Qt::CaseInsensitive);
}

// A line ends at CR LF or at a lone LF (contents pasted from other programs).
qsizetype Line_end(const QString& s, qsizetype from, qsizetype& next) {
    // For "ab\r\ncd" from 0 the line feed is at 3: next becomes 4 and the result is 2. Without a
    // line feed the result is -1 and next stays as it was.
    const qsizetype lf = s.indexOf('\n', from);
    if (lf < 0) return -1;
    next = lf + 1;
    return lf > from && s[lf - 1] == '\r' ? lf - 1 : lf;
}
}  // namespace

// The first match wins, so the order of the tests is the precedence: a script marker anywhere in
// the content beats an address, and an address in the content beats one in the title.
Run_decision Decide_run(const QString& title, const QString& content, int collection_idx,
                        const std::function<bool(const QString&)>& map_exists) {
    if (content.contains("#SCRIPTSTART#", Qt::CaseInsensitive)) return {Run_kind::key_script, content};
    if (Is_web_address(content.trimmed())) return {Run_kind::web_content, First_line(content).trimmed()};
    if (Is_web_address(title.trimmed())) return {Run_kind::web_title, First_line(title).trimmed()};
    if (Starts(content, "DIAL=")) return {Run_kind::dial, content.trimmed()};
    if (Starts(content, "LINK=")) return {Run_kind::link, content.mid(5).trimmed()};
    if (content.startsWith('/') || content.startsWith(QLatin1String("~/"))) return {Run_kind::path, content.trimmed()};
    if (title.startsWith(QLatin1String("> "))) {
        // A title "> Plans" asks for the key "Plans". An unknown key ends the decision as
        // map_not_found; the content is not tried instead.
        const QString key = title.mid(2).trimmed();
        return {map_exists(key) ? Run_kind::map : Run_kind::map_not_found, key};
    }
    if (content.startsWith(QLatin1String("> "))) {
        const QString key = First_line(content.mid(2)).trimmed();
        return {map_exists(key) ? Run_kind::map : Run_kind::map_not_found, key};
    }
    if (collection_idx == 2 && content.contains('@')) return {Run_kind::mail, Mail_address_in_text(content)};
    return {Run_kind::zoom, {}};
}

std::vector<Script_step> Parse_key_script(const QString& content) {
    std::vector<Script_step> steps;
    const qsizetype start = content.indexOf("#SCRIPTSTART#", 0, Qt::CaseInsensitive);
    if (start < 0) return steps;
    qsizetype pos = 0;
    // The rest of the marker's own line is skipped, and steps begin on the line after it.
    if (Line_end(content, start, pos) < 0) return steps;
    // The end marker counts only at the start of a line; lines with no known prefix are passed
    // over.
    while (pos < content.size() && !content.mid(pos).startsWith("#SCRIPTEND#", Qt::CaseInsensitive)) {
        qsizetype next = 0;
        const qsizetype end = Line_end(content, pos, next);
        if (end < 0) break;
        const QString line = content.mid(pos, end - pos);
        pos = next;
        if (Starts(line, "RUN=")) {
            steps.push_back({Script_step::Kind::run, line.mid(4), 0, {}});
        } else if (Starts(line, "KEYS=")) {
            steps.push_back({Script_step::Kind::keys, line.mid(5), 0, {}});
        } else if (Starts(line, "WAIT=")) {
            const QString rest = line.mid(5);
            // Only the first slash divides: "WAIT=5/a/b" waits up to 5 seconds for the title
            // "a/b", while "WAIT=0.5" has no title and is a plain delay.
            const qsizetype slash = rest.indexOf('/');
            const QString time = slash < 0 ? rest : rest.left(slash);
            bool ok = false;
            const double seconds = time.trimmed().toDouble(&ok);
            if (!ok || seconds < 0) {
                // The bad time becomes a step of its own, so the steps before it are still played
                // and the message appears when its turn comes.
                steps.push_back({Script_step::Kind::format_error, time, 0, {}});
                break;
            }
            steps.push_back({Script_step::Kind::wait, {}, seconds, slash < 0 ? QString() : rest.mid(slash + 1)});
        }
    }
    return steps;
}

void Run_key_script(const std::vector<Script_step>& steps, Key_script_host& host) {
    for (const Script_step& s : steps) {
        switch (s.kind) {
            case Script_step::Kind::run:
                host.run_path(s.text);
                break;
            case Script_step::Kind::keys: {
                // Translated only when its turn comes: a broken line sends none of its keys, but
                // the steps before it have already been carried out.
                const Key_translation t = Translate_keys(s.text);
                if (!t.error.isEmpty()) {
                    host.message("Keys not sent: " + t.error);
                    return;
                }
                host.send_keys(t.steps);
                break;
            }
            case Script_step::Kind::format_error:
                host.message("Format error: " + s.text);
                return;
            case Script_step::Kind::wait: {
                const qint64 until = host.elapsed_ms() + static_cast<qint64>(s.seconds * 1000);
                bool found = false;
                for (;;) {
                    // The window is tried before the clock is checked, so a wait of 0 seconds
                    // still makes one attempt. Without a title the loop just yields until the time
                    // is up.
                    if (!s.window_title.isEmpty() && host.activate_window(s.window_title)) {
                        found = true;
                        break;
                    }
                    if (host.elapsed_ms() >= until) break;
                    host.yield();
                }
                // A plain delay that runs out is a success; only a named window that did not
                // appear ends the script, so the later steps do not run without it.
                if (!s.window_title.isEmpty() && !found) {
                    host.message("Time out");
                    return;
                }
                break;
            }
        }
    }
}
