#include "platform/db_transaction.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <stdexcept>
#include <thread>
#include <vector>

#include "support/faulty_vfs.h"
#include "support/test_db.h"

namespace {

class DbTransaction : public ::testing::Test {
protected:
    void SetUp() override { db_ = file_.open(); }
    QStringList Params() {
        QStringList out;
        for (auto rs = db_->OpenRecordset("select param from gen_params order by param"); !rs->Eof(); rs->MoveNext())
            out << rs->Field("param").toString();
        return out;
    }
    void Insert(const char* param) {
        db_->Execute("insert into gen_params (param, value) values (?, '1')", {QString(param)});
    }
    Temp_database file_;
    std::unique_ptr<Database> db_;
};

TEST_F(DbTransaction, CommitKeepsTheRowsAndASecondCommitIsRefused) {
    {
        Transaction t(*db_);
        Insert("a");
        t.Commit();
        EXPECT_EQ(db_->TransactionDepth(), 0);
        try {
            t.Commit();
            ADD_FAILURE() << "a second commit went through";
        } catch (const App_error& e) {
            EXPECT_EQ(e.number(), Db_err::no_transaction);
        }
    }
    EXPECT_EQ(Params(), QStringList{"a"});
    // What the file holds, seen from another connection.
    EXPECT_EQ(file_.open()->OpenRecordset("select * from gen_params")->RecordCount(), 1);
}

TEST_F(DbTransaction, LeavingTheScopeWithoutCommitRollsBack) {
    {
        Transaction t(*db_);
        Insert("returned early");
    }
    EXPECT_THROW(
        {
            Transaction t(*db_);
            Insert("thrown");
            throw std::runtime_error("stop");
        },
        std::runtime_error);
    EXPECT_TRUE(Params().isEmpty());
    EXPECT_EQ(db_->TransactionDepth(), 0);
}

TEST_F(DbTransaction, NestedTransactionsKeepTheEngineDepth) {
    {
        Transaction outer(*db_);
        Insert("a");
        {
            Transaction inner(*db_);
            EXPECT_EQ(db_->TransactionDepth(), 2);
            Insert("b");
        }
        EXPECT_EQ(db_->TransactionDepth(), 1);
        {
            Transaction inner(*db_);
            Insert("c");
            inner.Commit();
        }
        EXPECT_EQ(db_->TransactionDepth(), 1);
        outer.Commit();
    }
    EXPECT_EQ(db_->TransactionDepth(), 0);
    EXPECT_EQ(Params(), (QStringList{"a", "c"}));

    // An inner transaction begun by hand and left open goes with the outer one.
    {
        Transaction outer(*db_);
        db_->BeginTrans();
        Insert("d");
    }
    EXPECT_EQ(db_->TransactionDepth(), 0);
    EXPECT_EQ(Params(), (QStringList{"a", "c"}));
}

TEST_F(DbTransaction, ClosedConnectionEndsTheScopeQuietly) {
    {
        Transaction t(*db_);
        Insert("a");
        db_->Close();
    }
    EXPECT_TRUE(file_.open()->OpenRecordset("select * from gen_params")->Eof());
    EXPECT_THROW(Transaction t(*db_), App_error);
}

// A commit the disk refuses leaves the transaction open until its scope ends, which rolls it back: nothing of it is
// kept, no transaction is left counted, and the next write begins one of its own and reaches the file.
TEST_F(DbTransaction, AFailedCommitIsRolledBackAndTheNextWriteGoesThrough) {
    Faulty_vfs vfs;
    auto db = file_.open();
    {
        Transaction t(*db);
        db->Execute("insert into gen_params (param, value) values ('lost', '1')");
        vfs.fail_writes([](const QString&, qint64, int) { return SQLITE_FULL; });
        EXPECT_THROW(t.Commit(), App_error);
        vfs.fail_writes(nullptr);
        EXPECT_TRUE(Transaction::Any_open()) << "a transaction that failed to commit is still open";
    }
    EXPECT_EQ(db->TransactionDepth(), 0);
    EXPECT_FALSE(Transaction::Any_open());
    EXPECT_FALSE(Transaction::Open_on_this_thread());
    {
        Transaction t(*db);
        db->Execute("insert into gen_params (param, value) values ('kept', '1')");
        t.Commit();
    }
    EXPECT_EQ(db->TransactionDepth(), 0);
    db.reset();
    EXPECT_EQ(Params(), QStringList{"kept"});
}

// Transactions begun and ended on several threads at once (long work beside the window's thread) leave the count
// of open ones right: none is open once all are over.
TEST(DbTransactionThreads, TheCountOfOpenTransactionsHoldsAcrossThreads) {
    constexpr int kThreads = 6;
    std::vector<std::unique_ptr<Temp_database>> files;
    for (int i = 0; i < kThreads; ++i) files.push_back(std::make_unique<Temp_database>());
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) {
        threads.emplace_back([&file = *files[size_t(i)], i] {
            auto db = file.open();
            for (int n = 0; n < 3000; ++n) {
                Transaction t(*db);
                EXPECT_TRUE(Transaction::Open_on_this_thread());
                if ((n + i) % 2 == 0) t.Commit();
            }
            EXPECT_FALSE(Transaction::Open_on_this_thread());
        });
    }
    for (std::thread& t : threads) t.join();
    EXPECT_FALSE(Transaction::Any_open());
}

}  // namespace
