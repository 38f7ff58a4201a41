/*
 * Checks what running an item does, in three stages. Decide_run picks one kind of action and its
 * target from title, content and collection; Parse_key_script turns the content of a script item
 * into steps; Run_key_script carries the steps out through a Key_script_host. Decided and Steps
 * write the first two results as text, and Fake_host logs the calls of the third and keeps a clock
 * of its own, so waits of seconds take no real time.
 */
#include "table/run_item.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace {

// The lambda stands in for the lookup of map targets: "Agenda: Work" is the one key that exists,
// so "> Agenda: Play" has to come out as "no map".
QString Decided(const QString& title, const QString& content, int collection = 7) {
    const Run_decision d =
        Decide_run(title, content, collection, [](const QString& key) { return key == "Agenda: Work"; });
    // Indexed by the numeric value of Run_kind, so the names must stay in the order of its
    // enumerators.
    static const char* const names[] = {"script", "web content", "web title", "dial", "link",
                                        "path",   "map",         "no map",    "mail", "zoom"};
    return QString(names[static_cast<int>(d.kind)]) +
           (d.target.isEmpty() || d.kind == Run_kind::key_script ? QString() : ": " + d.target);
}

TEST(Run_item, TheFirstRuleThatAppliesDecides) {
    struct Case {
        const char* title;
        const char* content;
        int collection;
        const char* decided;
    };
    // Several contents fit more than one rule, and the order of the rules decides. The first holds
    // a web address above a script and still counts as a script; the address in brackets gives
    // mail in collection 2 but zoom in 7.
    const Case cases[] = {
        {"t", "www.example.org\r\n#SCRIPTSTART#\r\nKEYS=a\r\n", 7, "script"},
        {"t", "https://example.org/x\r\nmore", 7, "web content: https://example.org/x"},
        {"WWW.example.org", "plain text", 7, "web title: WWW.example.org"},
        {"t", "dial=0123 456 ", 7, "dial: dial=0123 456"},
        {"t", "LINK= /home/me/docs \r\nnote", 7, "link: /home/me/docs \r\nnote"},
        {"t", "/home/me/a.txt", 7, "path: /home/me/a.txt"},
        {"t", "~/notes.txt", 7, "path: ~/notes.txt"},
        {"> Agenda: Work", "", 7, "map: Agenda: Work"},
        {"> Agenda: Play", "", 7, "no map: Agenda: Play"},
        {"t", "> Agenda: Work\r\nsecond line", 7, "map: Agenda: Work"},
        {"t", "Office: (bob.smith@example.org) call later", 2, "mail: bob.smith@example.org"},
        {"t", "Office: (bob.smith@example.org) call later", 7, "zoom"},
        {"t", "mail:[ann@x.org]", 2, "mail: ann@x.org"},
        {"t", "just words", 2, "zoom"},
        {"", "", 7, "zoom"},
    };
    for (const Case& c : cases) EXPECT_EQ(Decided(c.title, c.content, c.collection), QString(c.decided)) << c.content;
}

QString Steps(const QString& content) {
    QStringList out;
    for (const Script_step& s : Parse_key_script(content)) {
        switch (s.kind) {
            case Script_step::Kind::run:
                out << "run " + s.text;
                break;
            case Script_step::Kind::keys:
                out << "keys " + s.text;
                break;
            case Script_step::Kind::wait:
                out << QString("wait %1 %2").arg(s.seconds).arg(s.window_title);
                break;
            case Script_step::Kind::format_error:
                out << "format error " + s.text;
                break;
        }
    }
    return out.join(" | ");
}

TEST(Run_item, KeyScriptLines) {
    EXPECT_EQ(Steps("intro\r\n#scriptstart# any\r\nRUN=/usr/bin/gedit\r\nwait=5/Untitled\r\nKEYS=abc{ENTER}\r\n"
                    "other line\r\n#SCRIPTEND#\r\nKEYS=never\r\n"),
              "run /usr/bin/gedit | wait 5 Untitled | keys abc{ENTER}");
    // A last line without a line end is not run; an end marker without one still ends the script.
    EXPECT_EQ(Steps("#SCRIPTSTART#\r\nWAIT=3\r\nKEYS=x"), "wait 3 ");
    EXPECT_EQ(Steps("#SCRIPTSTART#\nKEYS=a\n#SCRIPTEND#"), "keys a");
    EXPECT_EQ(Steps("#SCRIPTSTART#"), "");
    EXPECT_EQ(Steps("#SCRIPTSTART#\r\nWAIT=x\r\nKEYS=a\r\n"), "format error x");
}

// Time moves only in yield(), by 100 ms a call, so a wait that never yields would never end. A
// negative window_at_ms means that the window never appears.
class Fake_host : public Key_script_host {
public:
    void run_path(const QString& path) override { log << "run " + path; }
    bool activate_window(const QString& title) override {
        if (window_at_ms < 0 || now < window_at_ms) return false;
        log << "focus " + title;
        return true;
    }
    void send_keys(const std::vector<Key_step>& keys) override { log << QString("keys %1").arg(keys.size()); }
    void message(const QString& text) override { log << "message " + text; }
    qint64 elapsed_ms() override { return now; }
    void yield() override { now += 100; }

    QStringList log;
    qint64 now = 0;
    qint64 window_at_ms = -1;
};

TEST(Run_item, ScriptWaitsForTimeOrForAWindow) {
    Fake_host host;
    Run_key_script(Parse_key_script("#SCRIPTSTART#\r\nWAIT=3\r\nKEYS=ab~\r\n"), host);
    EXPECT_EQ(host.now, 3000);
    // "ab~" makes two steps, the text "ab" and the chord Return. They are sent once 30 yields have
    // brought the clock to 3000.
    EXPECT_EQ(host.log, QStringList({"keys 2"}));

    Fake_host found;
    found.window_at_ms = 1200;
    Run_key_script(Parse_key_script("#SCRIPTSTART#\r\nWAIT=5/Notepad\r\nKEYS=x\r\n"), found);
    // The window is found after 12 yields, and the wait ends there without using up its 5 seconds.
    EXPECT_EQ(found.now, 1200);
    EXPECT_EQ(found.log, QStringList({"focus Notepad", "keys 1"}));

    Fake_host late;
    Run_key_script(Parse_key_script("#SCRIPTSTART#\r\nWAIT=5/Notepad\r\nKEYS=x\r\n"), late);
    EXPECT_EQ(late.now, 5000);
    // A window that does not appear ends the script: the KEYS line after the wait is not sent.
    EXPECT_EQ(late.log, QStringList({"message Time out"}));

    Fake_host broken;
    Run_key_script(Parse_key_script("#SCRIPTSTART#\r\nRUN=/bin/true\r\nKEYS={ENTER\r\nKEYS=x\r\n"), broken);
    // The log holds the run and the message but no "keys 1", so a line with broken notation also
    // stops the lines after it.
    ASSERT_EQ(broken.log.size(), 2);
    EXPECT_TRUE(broken.log[1].startsWith("message Keys not sent: "));

    Fake_host format;
    Run_key_script(Parse_key_script("#SCRIPTSTART#\r\nWAIT=soon\r\n"), format);
    EXPECT_EQ(format.log, QStringList({"message Format error: soon"}));
}

}  // namespace
