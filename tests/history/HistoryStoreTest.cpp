// The history stores against a real SQLite file and a real PostgreSQL
// server started for the tests.
#include "history/MeterHistory.h"
#include "tools/support/PostgresServer.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <csignal>
#include <functional>
#include <memory>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>

namespace vorda {
namespace {

using test::PostgresServer;

QList<DMap> Params() {
    QList<DMap> params;
    const char* names[] = {"Serial Number", "Tag", "Flow Range"};
    const char* formats[] = {"Int32", "ASCII", "Int16"};
    for (int i = 0; i < 3; ++i) {
        DMap p;
        p.Startreg = i * 4;
        p.EndReg = i * 4 + 3;
        p.Parameter = QString::fromLatin1(names[i]);
        p.Format = QString::fromLatin1(formats[i]);
        params << p;
    }
    return params;
}

// An event of the meter with serial `serial` on COM com, its values given.
MeterEvent Event(MeterEventKind kind, const QString& serial, const QStringList& values, int com = 3) {
    MeterEvent e;
    e.kind = kind;
    e.connection = {QStringLiteral("conn-") + serial + QString::number(com), QDateTime::currentDateTimeUtc(), com, 5};
    e.mapFile = QStringLiteral("ZUVMAP5.map");
    e.params = Params();
    for (int i = 0; i < values.size(); ++i) e.values << EventValue{values.at(i), {i, i + 1, 0, 255}};
    const int s = SerialNumberIndex(e.params);
    e.serial = UsableSerial(e.values.value(s));
    e.outcome = QStringLiteral("whole");
    return e;
}

HistoryRecord Record(const QString& serial, const QStringList& values,
                     MeterEventKind kind = MeterEventKind::Read) {
    return RecordOfEvent(Event(kind, serial, values), RecordEnvironment::Current());
}

// Runs body in a child process and gives its exit code: for limits and
// accounts that must not reach the test program itself.
int InChild(const std::function<int()>& body) {
    const pid_t pid = fork();
    if (pid == 0) _exit(body());
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 100 + WTERMSIG(status);
}

qint64 Count(HistoryStore& store) {
    QString error;
    const auto all = store.List(QString(), 0, &error);
    return all ? all->size() : -1;
}

// Both kinds of store, each test against each.
enum class Backend { Sqlite, Postgres };

class StoreTest : public ::testing::TestWithParam<Backend> {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        if (GetParam() == Backend::Sqlite) {
            ASSERT_TRUE(HistoryLocation::Parse(dir_.filePath(QStringLiteral("h.sqlite")), &location_, &error_));
            return;
        }
        if (PostgresServer::BinDir().isEmpty()) GTEST_SKIP() << "PostgreSQL server programs are not installed";
        server_ = std::make_unique<PostgresServer>();
        ASSERT_TRUE(server_->Start(&error_)) << error_.toStdString();
        ASSERT_TRUE(HistoryLocation::Parse(server_->Url(), &location_, &error_));
    }

    QTemporaryDir dir_;
    std::unique_ptr<PostgresServer> server_;
    HistoryLocation location_;
    QString error_;
};

TEST_P(StoreTest, RecordsComeBackWholeNewestFirstAndOncePerUid) {
    HistoryStore store;
    ASSERT_TRUE(store.Open(location_, &error_)) << error_.toStdString();
    const HistoryRecord first = Record(QStringLiteral("1001"), {QStringLiteral("1001"), QStringLiteral("FT-1"), QStringLiteral("0.5")});
    HistoryRecord write = Record(QStringLiteral("1001"), {QStringLiteral("1001"), QStringLiteral("FT-2"), QStringLiteral("0.5")},
                                 MeterEventKind::Write);
    write.values[1].ack = WriteAck::Part;
    write.reason = QStringLiteral("new tag, ä ö ü");
    const HistoryRecord other = Record(QStringLiteral("2002"), {QStringLiteral("2002"), QStringLiteral("X"), QStringLiteral("1")});
    qint64 ids[3] = {};
    ASSERT_TRUE(store.Append(first, &error_, &ids[0])) << error_.toStdString();
    ASSERT_TRUE(store.Append(write, &error_, &ids[1]));
    ASSERT_TRUE(store.Append(other, &error_, &ids[2]));
    // The same record sent again (a queue emptied twice) is kept once.
    qint64 again = 0;
    ASSERT_TRUE(store.Append(write, &error_, &again));
    EXPECT_EQ(again, ids[1]);

    const auto list = store.List(QStringLiteral("5:1001"), 0, &error_);
    ASSERT_TRUE(list) << error_.toStdString();
    ASSERT_EQ(list->size(), 2);
    EXPECT_EQ(list->at(0).id, ids[1]);
    EXPECT_EQ(list->at(1).id, ids[0]);

    const auto got = store.Get(ids[1], &error_);
    ASSERT_TRUE(got);
    EXPECT_EQ(got->values, write.values);
    EXPECT_EQ(got->reason, write.reason);
    EXPECT_EQ(got->kind, QStringLiteral("write"));
    EXPECT_EQ(got->mapHash, MapHash(Params()));
    EXPECT_EQ(got->at, write.at.toUTC());
    EXPECT_FALSE(store.Get(ids[2] + 100, &error_));
    EXPECT_TRUE(error_.isEmpty());

    const auto meters = store.Meters(&error_);
    ASSERT_TRUE(meters);
    ASSERT_EQ(meters->size(), 2);
    EXPECT_EQ(meters->at(0).meter, QStringLiteral("5:2002"));
    EXPECT_EQ(meters->at(1).records, 2);
}

TEST_P(StoreTest, TwoWritersAtOnceLoseNothing) {
    {
        HistoryStore schema;
        ASSERT_TRUE(schema.Open(location_, &error_)) << error_.toStdString();
    }
    constexpr int kEach = 150;
    std::atomic<int> failures{0};
    auto writer = [&](const QString& serial) {
        HistoryStore store;
        QString error;
        if (!store.Open(location_, &error)) {
            failures += kEach;
            return;
        }
        for (int i = 0; i < kEach; ++i)
            if (!store.Append(Record(serial, {serial, QString::number(i), QStringLiteral("1")}), &error)) ++failures;
    };
    std::thread a(writer, QStringLiteral("11"));
    std::thread b(writer, QStringLiteral("22"));
    a.join();
    b.join();
    EXPECT_EQ(failures.load(), 0);
    HistoryStore store;
    ASSERT_TRUE(store.Open(location_, &error_));
    EXPECT_EQ(Count(store), 2 * kEach);
    EXPECT_EQ(store.List(QStringLiteral("5:22"), 0, &error_)->size(), kEach);
}

INSTANTIATE_TEST_SUITE_P(Stores, StoreTest, ::testing::Values(Backend::Sqlite, Backend::Postgres),
                         [](const auto& info) { return info.param == Backend::Sqlite ? "Sqlite" : "Postgres"; });

// Files that cannot hold a history: each refused in one line that names
// it, the file left as it was, nothing recorded.
TEST(SqliteHistory, AFileThatCannotHoldAHistoryIsToldAndLeftAsItWas) {
    QTemporaryDir dir;
    const QString garbage = dir.filePath(QStringLiteral("damaged.sqlite"));
    QFile f(garbage);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(4096, 'x'));
    f.close();
    const QString plain = dir.filePath(QStringLiteral("plain"));
    QFile(plain).open(QIODevice::WriteOnly);
    const QString fifo = dir.filePath(QStringLiteral("pipe.sqlite"));
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // A history of a newer schema than this program knows.
    const QString newer = dir.filePath(QStringLiteral("newer.sqlite"));
    {
        HistoryStore store;
        HistoryLocation l;
        QString error;
        ASSERT_TRUE(HistoryLocation::Parse(newer, &l, &error));
        ASSERT_TRUE(store.Open(l, &error));
    }
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("raw"));
        db.setDatabaseName(newer);
        ASSERT_TRUE(db.open());
        QSqlQuery(db).exec(QStringLiteral("UPDATE vorda_schema SET version = 99"));
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("raw"));

    const struct {
        QString path;
        const char* why;
    } cases[] = {
        {garbage, "not a database"},
        {plain + QStringLiteral("/h.sqlite"), "cannot be made"},
        {fifo, "not a regular file"},
        {newer, "newer program"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        const QByteArray before = QFile::exists(c.path) && QFileInfo(c.path).isFile()
                                      ? [&] { QFile r(c.path); r.open(QIODevice::ReadOnly); return r.readAll(); }()
                                      : QByteArray();
        HistoryLocation l;
        QString error;
        ASSERT_TRUE(HistoryLocation::Parse(c.path, &l, &error));
        MeterHistory history(l, dir.filePath(QStringLiteral("queue.sqlite")));
        const HistoryWrite w = history.Record(Record(QStringLiteral("7"), {QStringLiteral("7"), QStringLiteral("a"), QStringLiteral("1")}));
        EXPECT_FALSE(w.stored);
        EXPECT_FALSE(w.queued);
        EXPECT_TRUE(w.problem.contains(c.path)) << w.problem.toStdString();
        EXPECT_TRUE(w.problem.contains(QLatin1String(c.why))) << w.problem.toStdString();
        EXPECT_FALSE(w.problem.contains(QLatin1Char('\n')));
        if (!before.isEmpty()) {
            QFile r(c.path);
            ASSERT_TRUE(r.open(QIODevice::ReadOnly));
            EXPECT_EQ(r.readAll(), before);
        }
    }
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("queue.sqlite"))));
}

// A disk that fills during a record and a file the account may not write:
// the record is absent, never half there, and the history stays usable.
TEST(SqliteHistory, AFullDiskOrAReadOnlyFileLeavesNoHalfRecord) {
    QTemporaryDir dir;
    chmod(QFile::encodeName(dir.path()).constData(), 0755);
    HistoryLocation l;
    QString error;
    ASSERT_TRUE(HistoryLocation::Parse(dir.filePath(QStringLiteral("h.sqlite")), &l, &error));
    {
        HistoryStore store;
        ASSERT_TRUE(store.Open(l, &error));
        ASSERT_TRUE(store.Append(Record(QStringLiteral("9"), {QStringLiteral("9"), QStringLiteral("a"), QStringLiteral("1")}), &error));
    }
    const qint64 size = QFileInfo(l.path).size();
    // A record far larger than the file may grow.
    const HistoryRecord big = Record(QStringLiteral("9"), {QStringLiteral("9"), QString(300000, QLatin1Char('z')), QStringLiteral("1")});
    const int full = InChild([&] {
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{rlim_t(size + 8192), rlim_t(size + 8192)};
        setrlimit(RLIMIT_FSIZE, &limit);
        MeterHistory history(l, QString());
        const HistoryWrite w = history.Record(big);
        return w.stored ? 1 : w.problem.contains(l.path) ? 0 : 2;
    });
    EXPECT_EQ(full, 0);

    const int readOnly = InChild([&] {
        if (geteuid() == 0) {
            // The account nobody may not write root's file.
            const passwd* nobody = getpwnam("nobody");
            if (!nobody || setgid(nobody->pw_gid) != 0 || setuid(nobody->pw_uid) != 0) return 3;
        } else {
            chmod(QFile::encodeName(l.path).constData(), 0444);
        }
        MeterHistory history(l, QString());
        const HistoryWrite w = history.Record(Record(QStringLiteral("9"), {QStringLiteral("9"), QStringLiteral("b"), QStringLiteral("1")}));
        return w.stored ? 1 : w.problem.contains(l.path) ? 0 : 2;
    });
    EXPECT_EQ(readOnly, 0);
    chmod(QFile::encodeName(l.path).constData(), 0644);

    HistoryStore store;
    ASSERT_TRUE(store.Open(l, &error));
    EXPECT_EQ(Count(store), 1);
    ASSERT_TRUE(store.Append(Record(QStringLiteral("9"), {QStringLiteral("9"), QStringLiteral("c"), QStringLiteral("1")}), &error))
        << error.toStdString();
    EXPECT_EQ(Count(store), 2);
}

class SharedHistory : public ::testing::Test {
protected:
    void SetUp() override {
        if (PostgresServer::BinDir().isEmpty()) GTEST_SKIP() << "PostgreSQL server programs are not installed";
        ASSERT_TRUE(server_.Start(&error_)) << error_.toStdString();
        ASSERT_TRUE(HistoryLocation::Parse(server_.Url(), &location_, &error_));
    }
    qint64 SharedCount() {
        HistoryStore store;
        if (!store.Open(location_, &error_)) return -1;
        return Count(store);
    }

    QTemporaryDir dir_;
    PostgresServer server_;
    HistoryLocation location_;
    QString error_;
};

// The server stops between events and starts again: the events in between
// wait in the local queue and reach the shared store once each.
TEST_F(SharedHistory, EventsWhileTheServerIsDownArriveOnceWhenItAnswers) {
    const QString queue = dir_.filePath(QStringLiteral("queue.sqlite"));
    MeterHistory history(location_, queue);
    auto record = [&](const QString& tag) {
        return history.Record(Record(QStringLiteral("55"), {QStringLiteral("55"), tag, QStringLiteral("1")}));
    };
    ASSERT_TRUE(record(QStringLiteral("before")).stored);
    ASSERT_TRUE(server_.Stop(&error_)) << error_.toStdString();
    for (const char* tag : {"down-1", "down-2"}) {
        const HistoryWrite w = record(QLatin1String(tag));
        EXPECT_FALSE(w.stored);
        EXPECT_TRUE(w.queued);
        EXPECT_TRUE(w.problem.contains(queue)) << w.problem.toStdString();
        EXPECT_FALSE(w.problem.contains(QLatin1String(PostgresServer::kPassword)));
    }
    EXPECT_EQ(history.Queued(), 2);
    // A record in the queue that the store already has (the queue's removal
    // failed after it was sent) is not stored twice.
    const HistoryRecord both = Record(QStringLiteral("55"), {QStringLiteral("55"), QStringLiteral("both"), QStringLiteral("1")});
    {
        HistoryStore local;
        HistoryLocation l;
        ASSERT_TRUE(HistoryLocation::Parse(queue, &l, &error_));
        ASSERT_TRUE(local.Open(l, &error_));
        ASSERT_TRUE(local.Append(both, &error_));
    }
    ASSERT_TRUE(server_.Resume(&error_)) << error_.toStdString();
    {
        HistoryStore shared;
        ASSERT_TRUE(shared.Open(location_, &error_));
        ASSERT_TRUE(shared.Append(both, &error_));
    }
    ASSERT_TRUE(record(QStringLiteral("after")).stored);
    EXPECT_EQ(history.Queued(), 0);
    HistoryStore shared;
    ASSERT_TRUE(shared.Open(location_, &error_));
    const auto list = shared.List(QStringLiteral("5:55"), 0, &error_);
    ASSERT_TRUE(list);
    QStringList tags;
    for (const HistoryRecord& r : *list) tags.prepend(shared.Get(r.id, &error_)->values.at(1).value);
    EXPECT_EQ(tags, (QStringList{"before", "both", "down-1", "down-2", "after"}));
}

// A server that refuses the login or does not listen: told without the
// password, the record kept for later.
TEST_F(SharedHistory, ARefusedLoginOrADeadPortIsToldWithoutThePassword) {
    const struct {
        QString url;
        const char* why;
    } cases[] = {
        {server_.Url(QStringLiteral("wrong-pw")), "password authentication failed"},
        {QStringLiteral("postgresql://vorda:%1@127.0.0.1:1/postgres").arg(QLatin1String(PostgresServer::kPassword)),
         "127.0.0.1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url.toStdString());
        HistoryLocation l;
        ASSERT_TRUE(HistoryLocation::Parse(c.url, &l, &error_));
        const QString queue = dir_.filePath(QStringLiteral("q%1.sqlite").arg(&c - cases));
        MeterHistory history(l, queue);
        const HistoryWrite w = history.Record(Record(QStringLiteral("8"), {QStringLiteral("8"), QStringLiteral("t"), QStringLiteral("1")}));
        EXPECT_FALSE(w.stored);
        EXPECT_TRUE(w.queued);
        EXPECT_TRUE(w.problem.contains(QLatin1String(c.why))) << w.problem.toStdString();
        EXPECT_FALSE(w.problem.contains(QStringLiteral("wrong-pw")));
        EXPECT_FALSE(w.problem.contains(QLatin1String(PostgresServer::kPassword)));
        EXPECT_FALSE(l.Shown().contains(QLatin1String(PostgresServer::kPassword)));
        EXPECT_EQ(history.Queued(), 1);
    }
    EXPECT_EQ(SharedCount(), 0);
}

TEST(MeterIdentityTest, AMeterWithoutAUsableSerialIsNeverMergedWithAnother) {
    const QDateTime t = QDateTime::fromString(QStringLiteral("2026-12-10T07:00:00.000Z"), Qt::ISODateWithMs);
    const struct {
        EventValue serial;
        QString identity;
    } cases[] = {
        {{QStringLiteral("12345"), {}}, QStringLiteral("5:12345")},
        {{QStringLiteral("0"), {}}, QStringLiteral("unidentified:COM3:2026-12-10T07:00:00.000Z")},
        {{QStringLiteral(" "), {}}, QStringLiteral("unidentified:COM3:2026-12-10T07:00:00.000Z")},
        {{CommissioningRecord::UnknownValue(), {}}, QStringLiteral("unidentified:COM3:2026-12-10T07:00:00.000Z")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MeterIdentity(UsableSerial(c.serial), 5, {QStringLiteral("c"), t, 3, 5}), c.identity);
    // Two connections a moment apart, or on another port, are two meters.
    EXPECT_NE(MeterIdentity({}, 5, {QStringLiteral("a"), t, 3, 5}),
              MeterIdentity({}, 5, {QStringLiteral("b"), t.addMSecs(1), 3, 5}));
    EXPECT_NE(MeterIdentity({}, 5, {QStringLiteral("a"), t, 3, 5}), MeterIdentity({}, 5, {QStringLiteral("b"), t, 4, 5}));
    EXPECT_EQ(SerialNumberIndex(Params()), 0);
}

TEST(HistoryLocationTest, AddressesAreReadAndShownWithoutPassword) {
    HistoryLocation l;
    QString error;
    ASSERT_TRUE(ResolveHistoryLocation(QStringLiteral("/u"), QStringLiteral("postgres://ann:pw%40x@db.example:6543/fleet"), &l, &error));
    EXPECT_EQ(l.kind, HistoryLocation::Kind::Postgres);
    EXPECT_EQ(l.url.password(), QStringLiteral("pw@x"));
    EXPECT_EQ(l.Shown(), QStringLiteral("postgres://ann@db.example:6543/fleet"));
    ASSERT_TRUE(ResolveHistoryLocation(QStringLiteral("/u"), QString(), &l, &error));
    EXPECT_EQ(l.path, QStringLiteral("/u/VORDAHistory.sqlite"));
    ASSERT_TRUE(ResolveHistoryLocation(QStringLiteral("/u"), QStringLiteral("sub/h.db"), &l, &error));
    EXPECT_EQ(l.path, QStringLiteral("/u/sub/h.db"));
    for (const char* bad : {"postgresql://ann:pw@/fleet", "postgresql://ann:secretpw@host", "mysql://a@b/c"}) {
        EXPECT_FALSE(ResolveHistoryLocation(QStringLiteral("/u"), QLatin1String(bad), &l, &error)) << bad;
        EXPECT_FALSE(error.contains(QLatin1String("secretpw"))) << error.toStdString();
    }
}

} // namespace
} // namespace vorda
