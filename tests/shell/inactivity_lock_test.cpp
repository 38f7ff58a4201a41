#include "shell/inactivity_lock.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <deque>
#include <functional>

#include "core/database.h"
#include "core/params.h"
#include "frame_fixture.h"
#include "platform/db_transaction.h"
#include "shell/f_password.h"
#include "shell/restart.h"
#include "shell/subsystem_services.h"

namespace {

// Counts the due-item checks and notes whether the organiser was locked at each.
class Counted_calendar : public Calendar_services {
public:
    Counted_calendar() { Set_calendar_services(this); }
    ~Counted_calendar() override { Set_calendar_services(nullptr); }
    void Check_expired_items(bool at_startup) override { checks << (g_lock.locking ? "locked" : "open"); }
    QStringList checks;
};

class Inactivity_lock : public Frame_test {
protected:
    void SetUp() override {
        Frame_test::SetUp();
        Reset_lock_state();
        ghost = Load_ghost();
        ghost->Timer1->stop();
        ghost->minute_tick_reference = Seconds_since_midnight();
        GLB_password_entered = QString("Secret");
        Set_lock_interval(180);
        GLB_idle_seconds = 0;
        Set_lock_password_asker([this]() -> std::optional<QString> {
            asked_while_hidden << !Mdiform()->isVisible();
            if (during_dialog) during_dialog();
            if (replies.empty()) {
                // Only the right password ends the lock: a script without it would ask for ever.
                ADD_FAILURE() << "the lock asked once more than the script answers";
                return QString("Secret");
            }
            std::optional<QString> r = replies.front();
            replies.erase(replies.begin());
            GLB_password_entered = r;  // as the dialog leaves it
            return r;
        });
    }
    void TearDown() override {
        Set_lock_password_asker(nullptr);
        GLB_password_entered.reset();
        GLB_idle_seconds = 0;
        Reset_lock_state();
        Frame_test::TearDown();
    }
    void Ticks(int n) {
        for (int i = 0; i < n; ++i) ghost->Timer1_Timer();
    }

    Fake_clock clock{QDateTime(QDate(2005, 1, 8), QTime(12, 0))};
    Counted_calendar calendar;
    f_ghost* ghost = nullptr;
    std::vector<std::optional<QString>> replies;
    QList<bool> asked_while_hidden;
    std::function<void()> during_dialog;
};

TEST_F(Inactivity_lock, LocksOnTheTickThatReachesTheIntervalAndHidesEveryWindow) {
    QWidget note;  // a window of its own, as a sticky note or a picture window is
    note.show();
    replies = {QString("Secret")};
    Ticks(179);
    EXPECT_TRUE(asked_while_hidden.isEmpty());
    during_dialog = [&] {
        EXPECT_FALSE(note.isVisible());
        EXPECT_TRUE(g_lock.locking);
    };
    Ticks(1);
    EXPECT_EQ(asked_while_hidden, QList<bool>{true});
    EXPECT_TRUE(Mdiform()->isVisible());
    EXPECT_TRUE(note.isVisible());
    EXPECT_EQ(GLB_idle_seconds, 0);
    EXPECT_FALSE(g_lock.locking);
    EXPECT_EQ(GLB_password_entered.value_or(""), "Secret");
    EXPECT_TRUE(answers.messages.isEmpty());
    EXPECT_EQ(ended, 0);
}

TEST_F(Inactivity_lock, NestedTicksNeitherLockAgainNorShowDueItemsWhileLocked) {
    replies = {QString("Secret")};
    const QString caption_before = Mdiform()->windowTitle();
    during_dialog = [&] {
        clock.advance_ms(61000);
        Ticks(3);  // the timer goes on while the dialog waits
    };
    Lock_now();
    EXPECT_EQ(asked_while_hidden.size(), 1) << "one lock, one dialog";
    EXPECT_EQ(calendar.checks, QStringList({"open"})) << "the due items wait for the unlock";
    EXPECT_NE(Mdiform()->windowTitle(), caption_before) << "the clock in the caption kept going";
    clock.advance_ms(30000);
    Ticks(1);
    EXPECT_EQ(calendar.checks.size(), 1);
    clock.advance_ms(31000);
    Ticks(1);
    EXPECT_EQ(calendar.checks.size(), 2);
}

TEST_F(Inactivity_lock, TheMinuteTickWaitsWhileADialogOrATransactionIsOpen) {
    // A real message box runs the timers in its own event loop; the scripted one runs a tick while it is open.
    answers.while_message_open = [&] { Ticks(1); };
    clock.advance_ms(61000);
    Msg_box("Do you want to save record \"Dentist\"?", Mb::yes_no);
    EXPECT_TRUE(calendar.checks.isEmpty()) << "the due check may write and ask: not behind an open question";
    Ticks(1);
    EXPECT_EQ(calendar.checks, QStringList({"open"})) << "it comes at the first tick after the dialog";

    clock.advance_ms(61000);
    {
        Transaction writing(*GLB_database);
        Ticks(1);
        EXPECT_EQ(calendar.checks.size(), 1);
        writing.Commit();
    }
    Ticks(1);
    EXPECT_EQ(calendar.checks.size(), 2);
}

// Whatever is answered, only the right password ends the lock, and nothing there ends the program: its windows
// may hold unsaved work.
TEST_F(Inactivity_lock, TheRightPasswordWithinThreeTriesEndsTheLock) {
    struct Case {
        std::vector<std::optional<QString>> replies;
        int invalid_messages;
    };
    const Case cases[] = {
        {{QString("Secret")}, 0},
        {{QString("secret"), QString("Secret")}, 1},
        {{QString("SECRET"), QString("Secre"), QString("Secret")}, 2},  // the letter case counts
    };
    QWidget note;
    note.show();
    for (const Case& c : cases) {
        Scripted_answerer told;
        replies = c.replies;
        asked_while_hidden.clear();
        Lock_now();
        EXPECT_EQ(told.messages.count("Invalid password."), c.invalid_messages);
        EXPECT_EQ(told.messages.size(), c.invalid_messages);
        EXPECT_EQ(asked_while_hidden, QList<bool>(int(c.replies.size()), true));
        EXPECT_TRUE(replies.empty());
        EXPECT_EQ(ended, 0);
        EXPECT_FALSE(g_lock.locking);
        EXPECT_TRUE(Mdiform()->isVisible());
        EXPECT_TRUE(note.isVisible());
        EXPECT_EQ(GLB_password_entered.value_or(""), "Secret");
    }
    Set_dialog_answerer(&answers);
}

// A user who cannot give the password (Cancel, Esc, an empty answer, a third wrong one) ends the program, as the end
// of a session does: every window's text is kept without a question, and no window is shown again on the way.
struct Lock_end_case {
    const char* name;
    std::vector<std::optional<QString>> replies;
    int invalid_messages;
};

class Inactivity_lock_end : public Inactivity_lock, public ::testing::WithParamInterface<Lock_end_case> {};

// A window whose text the end of a session saves.
class Saving_view : public Fake_view {
public:
    using Fake_view::Fake_view;
    void Save_at_session_end() override { ++saved; }
    int saved = 0;
};

TEST_P(Inactivity_lock_end, EndsTheProgramAsTheSessionsEndKeepingEveryText) {
    const Lock_end_case& c = GetParam();
    Saving_view editor("f_edit", "editor", &log);
    editor.show();
    replies = c.replies;
    QList<bool> shown_meanwhile;
    Lock_now();
    for (int i = 0; i < 200 && ended == 0; ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        shown_meanwhile << (Mdiform() && Mdiform()->isVisible()) << editor.isVisible();
    }
    EXPECT_EQ(ended, 1);
    EXPECT_TRUE(replies.empty());
    EXPECT_EQ(asked_while_hidden, QList<bool>(int(c.replies.size()), true));
    EXPECT_EQ(answers.messages, QStringList(c.invalid_messages, "Invalid password."));
    EXPECT_EQ(editor.saved, 1);
    EXPECT_FALSE(shown_meanwhile.contains(true)) << "a window was shown before the end";
    EXPECT_FALSE(editor.isVisible());
}

INSTANTIATE_TEST_SUITE_P(
    Inactivity_lock, Inactivity_lock_end,
    ::testing::Values(Lock_end_case{"Cancel", {std::nullopt}, 0}, Lock_end_case{"EmptyAnswer", {QString()}, 0},
                      Lock_end_case{"WrongThenCancel", {QString("wrong"), std::nullopt}, 1},
                      Lock_end_case{"ThirdWrongPassword", {QString("secret"), QString("SECRET"), QString("wrong")}, 3}),
    [](const ::testing::TestParamInfo<Lock_end_case>& info) { return std::string(info.param.name); });

// The lock as the running program meets it: the real password dialog in the application's own event loop. Every
// window is hidden while it asks, so its closing once let the application end by itself, the unsaved work lost.
TEST_F(Inactivity_lock, InTheRunningApplicationTheDialogClosingEndsNothingAndTheWindowsComeBack) {
    Set_lock_password_asker(nullptr);
    QWidget note;
    auto* field = new QLineEdit(&note);
    field->setText("typed, not saved");
    note.show();
    note.activateWindow();
    field->setFocus();
    QCoreApplication::processEvents();

    // The answers, as the user gives them: a wrong password, then the right one.
    std::deque<QString> typed = {"wrong", "Secret"};
    int dialogs = 0;
    QTimer user;
    user.setInterval(10);
    QObject::connect(&user, &QTimer::timeout, [&] {
        auto* dialog = dynamic_cast<f_password*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible() || typed.empty()) return;
        ++dialogs;
        const QString answer = typed.front();
        typed.pop_front();
        dialog->t_password->setText(answer);
        dialog->b_enter->click();
    });
    user.start();
    bool locked_and_back = false;
    QTimer::singleShot(0, [&] {
        Lock_now();
        locked_and_back = true;
        // Events that the closing dialog posted come first; an end of the application among them would win.
        QTimer::singleShot(100, [] { QCoreApplication::exit(42); });
    });
    QTimer::singleShot(30000, [] { QCoreApplication::exit(99); });
    const int code = QApplication::exec();
    user.stop();

    EXPECT_EQ(code, 42) << "the application ended by itself";
    EXPECT_TRUE(locked_and_back);
    EXPECT_EQ(dialogs, 2);
    EXPECT_EQ(answers.messages, QStringList({"Invalid password."}));
    EXPECT_EQ(ended, 0);
    EXPECT_TRUE(Mdiform()->isVisible());
    EXPECT_TRUE(note.isVisible());
    EXPECT_EQ(field->text(), "typed, not saved");
    EXPECT_EQ(QApplication::focusWidget(), field) << "the keyboard is back where it was";
}

// Hiding a modal dialog ends its exec(): a question the lock hid once came back as its last button ("No" to a save
// question) and an input box as cancelled. Each is asked through the real dialogs; the user types, the lock comes
// and goes, and only then does the user answer.
TEST_F(Inactivity_lock, AQuestionStandingWhenTheLockComesStandsAgainAndTakesTheUsersOwnAnswer) {
    struct Case {
        const char* what;
        std::function<QString()> ask;
        QString typed;   // typed into the input box before the lock
        QString answer;  // "<Enter>" or the caption of the button the user clicks
        QString expected;
    };
    const Case cases[] = {
        {"a Yes/No save question",
         [] {
             return QString::number(Msg_box("Do you want to save the changes in item Ann?", Mb::yes_no | Mb::question));
         },
         {},
         "<Enter>",
         QString::number(Mb::yes)},
        {"an input box holding typed text", [] { return Input_box("Title of the new item?", "Insert", "An"); },
         "Annabel", "<Enter>", "Annabel"},
        {"an OK/Cancel box",
         [] { return QString::number(Msg_box("Go on?", Mb::ok_cancel | Mb::default_button2)); },
         {},
         "OK",
         QString::number(Mb::ok)},
    };
    Set_dialog_answerer(nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        replies = {QString("Secret")};
        asked_while_hidden.clear();
        QPointer<QDialog> asked;
        bool hidden_while_locked = false;
        during_dialog = [&] { hidden_while_locked = asked && !asked->isVisible(); };
        int step = 0;
        QString got = "<not answered>";
        QTimer user;
        user.setInterval(10);
        QObject::connect(&user, &QTimer::timeout, [&] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!dialog || !dialog->isVisible()) return;
            if (step == 0) {
                step = 1;
                asked = dialog;
                if (!c.typed.isEmpty()) dialog->findChild<QLineEdit*>()->setText(c.typed);
                Lock_now();
                ghost->Timer1->stop();
            } else if (step == 1) {
                step = 2;
                EXPECT_EQ(dialog, asked.data()) << "another dialog than the one asked";
                if (c.answer == "<Enter>") {
                    QTest::keyClick(dialog, Qt::Key_Return);
                } else {
                    for (QPushButton* b : dialog->findChildren<QPushButton*>())
                        if (b->text().remove('&') == c.answer) b->click();
                }
            }
        });
        user.start();
        QTimer::singleShot(0, [&] {
            got = c.ask();
            QCoreApplication::exit(0);
        });
        QTimer give_up;
        give_up.setSingleShot(true);
        QObject::connect(&give_up, &QTimer::timeout, [] { QCoreApplication::exit(99); });
        give_up.start(20000);
        EXPECT_EQ(QApplication::exec(), 0);
        user.stop();
        EXPECT_EQ(asked_while_hidden, QList<bool>({true}));
        EXPECT_TRUE(hidden_while_locked);
        EXPECT_EQ(step, 2) << "the question did not stand again after the unlock";
        EXPECT_EQ(got, c.expected);
        EXPECT_FALSE(g_lock.locking);
        EXPECT_TRUE(Mdiform()->isVisible());
    }
    during_dialog = nullptr;
    EXPECT_EQ(ended, 0);
    Set_dialog_answerer(&answers);
}

TEST_F(Inactivity_lock, TheSecondTryMayBeRight) {
    replies = {QString("secret"), QString("Secret")};
    Lock_now();
    EXPECT_EQ(answers.messages, QStringList({"Invalid password."}));
    EXPECT_EQ(ended, 0);
    EXPECT_TRUE(Mdiform()->isVisible());
}

TEST_F(Inactivity_lock, WithoutAPasswordNothingLocksButTheMinuteTickGoesOn) {
    GLB_password_entered = QString();
    Lock_now();
    EXPECT_EQ(answers.messages, QStringList({"The program cannot be locked as the current database has no password."}));
    EXPECT_EQ(GLB_idle_seconds, 0);
    for (int minute = 0; minute < 5; ++minute) {
        clock.advance_ms(60000);
        Ticks(60);
    }
    EXPECT_EQ(answers.messages.size(), 1) << "reaching the interval says nothing";
    EXPECT_GE(GLB_idle_seconds, 180);
    EXPECT_EQ(calendar.checks.size(), 5);
    EXPECT_TRUE(asked_while_hidden.isEmpty());

    // A count that reaches the request by counting alone is taken as a request.
    Set_lock_interval(1000000);
    GLB_idle_seconds = 999999;
    Ticks(1);
    EXPECT_EQ(answers.messages.size(), 2);
    EXPECT_EQ(GLB_idle_seconds, 0);

    // Interval 0: only a request locks.
    GLB_password_entered = QString("Secret");
    Set_lock_interval(0);
    GLB_idle_seconds = 5;
    Ticks(10);
    EXPECT_EQ(GLB_idle_seconds, 5);
    EXPECT_TRUE(asked_while_hidden.isEmpty());
    replies = {QString("Secret")};
    Lock_now();
    EXPECT_EQ(asked_while_hidden.size(), 1);
}

TEST_F(Inactivity_lock, TheMinuteTickRunsAtOnceAtMidnight) {
    Set_lock_interval(0);
    clock.set(QDateTime(QDate(2005, 1, 8), QTime(23, 59, 50)));
    ghost->minute_tick_reference = Seconds_since_midnight();
    clock.set(QDateTime(QDate(2005, 1, 9), QTime(0, 0, 1)));
    Ticks(1);
    EXPECT_EQ(calendar.checks.size(), 1);
    Ticks(1);
    EXPECT_EQ(calendar.checks.size(), 1);
}

TEST_F(Inactivity_lock, KeysAndTheMouseInAnyWindowResetTheIdleCounter) {
    GLB_idle_seconds = 50;
    QTest::keyClick(Mdiform(), Qt::Key_Shift);
    EXPECT_EQ(GLB_idle_seconds, 0);
    GLB_idle_seconds = 50;
    QWidget other;
    other.show();
    QTest::mouseClick(&other, Qt::LeftButton);
    EXPECT_EQ(GLB_idle_seconds, 0);
}

TEST_F(Inactivity_lock, TheIntervalIsAskedInMinutesAndStoredInSeconds) {
    struct Case {
        std::vector<QString> answers;
        qint32 stored;
        QStringList messages;
    };
    const Case cases[] = {
        {{"1,5"}, 90, {}},
        {{"0.25", "0.5"}, 30, {"Value should not be less than 0.5 minutes"}},
        {{"-2", "x", "3"}, 180, {"Value should not be less than 0.5 minutes", "Invalid value"}},
        {{"0"}, 0, {}},
        {{"0.75"}, 45, {}},
        {{"0.0125"}, 45, {"Value should not be less than 0.5 minutes"}},  // then Cancel: unchanged
    };
    for (const Case& c : cases) {
        Scripted_answerer told;
        for (const QString& a : c.answers) told.answer_input(a);
        Change_lock_interval();
        EXPECT_EQ(GLB_lock_interval, c.stored) << c.answers.front().toStdString();
        EXPECT_EQ(told.messages, c.messages) << c.answers.front().toStdString();
        EXPECT_EQ(Get_gen_param("lock_interval"), QString::number(c.stored));
    }
    Set_dialog_answerer(&answers);
    EXPECT_EQ(ghost->m_lock_interval->text(), "Auto-lock timer (minutes, 0 = no auto lock, now = 0.8 mins)");
    EXPECT_EQ(Lock_interval_minutes_text(75), "1.3");

    Scripted_answerer told;
    GLB_password_entered = QString();
    told.answer_input("2");
    Change_lock_interval();
    EXPECT_EQ(told.messages, QStringList({"No database password is set. The auto-lock function will not function "
                                          "when the database password is blank."}));
    Set_dialog_answerer(&answers);
}

TEST_F(Inactivity_lock, TheMenuEntriesRunTheLock) {
    replies = {QString("Secret")};
    ghost->Entry("m_lock_the_program")->trigger();
    EXPECT_EQ(asked_while_hidden.size(), 1);
    answers.answer_input("4");
    ghost->Entry("m_lock_interval")->trigger();
    EXPECT_EQ(GLB_lock_interval, 240);
}

}  // namespace
