// The meter history through vorda-cli against vorda-sim: every command
// records what it did to the meter, records are listed, shown and compared,
// a meter is brought back to a record, and a history that cannot be written
// changes nothing of the command.
#include "tests/cli/CliFixture.h"

#include "history/HistoryStore.h"

#include <QDateTime>
#include <QJsonArray>
#include <QMap>

namespace vorda::test {
namespace {

class CliHistoryTest : public CliPtyTest {
protected:
    void SetUp() override {
        CliPtyTest::SetUp();
        environment = {{"VORDA_HISTORY", HistoryPath()}};
    }
    QString HistoryPath() const { return root.filePath("history.sqlite"); }

    // The records as history --json lists them, newest first.
    QJsonArray Records(const QStringList& options = {}) {
        const CliRun r = Cli(QStringList{"history", "--json"} + options);
        EXPECT_EQ(r.code, 0) << r.err.toStdString();
        return r.json()["records"].toArray();
    }
    // One record as history show --json gives it.
    QJsonObject Record(qint64 id) {
        const CliRun r = Cli({"history", "show", QString::number(id), "--json"});
        EXPECT_EQ(r.code, 0) << r.err.toStdString();
        return r.json()["record"].toObject();
    }
    // The records of one kind, newest first.
    QJsonArray OfKind(const QJsonArray& records, const QString& kind) {
        QJsonArray found;
        for (const QJsonValue& r : records)
            if (r["kind"].toString() == kind) found.append(r);
        return found;
    }
    // name -> key of a record's values or of read --json's parameters.
    static QMap<QString, QString> ByName(const QJsonArray& values, const QString& key = "value") {
        QMap<QString, QString> m;
        for (const QJsonValue& v : values) m.insert(v["name"].toString(), v[key].toString());
        return m;
    }
    // The serial number the image holds, and the meter's identity in the
    // history: "<map number>:<serial number>".
    quint32 Serial() const {
        return quint32(image[0]) << 24 | quint32(image[1]) << 16 | quint32(image[2]) << 8 | image[3];
    }
    QString Identity() const { return QStringLiteral("5:%1").arg(Serial()); }
    void UseSerial(quint32 serial) {
        for (int k = 0; k < 4; ++k) image[k] = quint8(serial >> (8 * (3 - k)));
    }
};

TEST_F(CliHistoryTest, ReadsAndWritesAreRecordedWithTheMetersValuesAndTheReason) {
    ASSERT_NO_FATAL_FAILURE(StartSim());
    const CliRun read = Cli({"read", "-o", "meter.epf", "--json"});
    ASSERT_EQ(read.code, 0) << read.err.toStdString();
    EXPECT_EQ(read.json()["history"].toObject(), (QJsonObject{{"recorded", 1}}));
    Edited(Path("meter.epf"), Path("changed.epf"), {{"Damping Time (s)", "2.5"}, {"Pulse Width (ms)", "200"}});
    const CliRun write = Cli({"write", "changed.epf", "--only-changed", "--reason", "damping\tfor a noisy pipe", "--json"});
    ASSERT_EQ(write.code, 0) << write.err.toStdString();
    EXPECT_EQ(write.json()["history"].toObject(), (QJsonObject{{"recorded", 2}})); // the read before, the write
    // An empty reason is allowed.
    const CliRun back = Cli({"write", "meter.epf", "--no-verify", "--reason", ""});
    ASSERT_EQ(back.code, 0) << back.err.toStdString();
    EXPECT_TRUE(back.err.isEmpty()) << back.err.toStdString();
    StopSim();

    const QJsonArray records = Records();
    struct Expected {
        QString kind, outcome, reason;
    };
    const QList<Expected> expected{{"write", "written", ""},
                                   {"write", "verified", "damping\tfor a noisy pipe"},
                                   {"read", "whole", ""},
                                   {"read", "whole", ""}};
    ASSERT_EQ(records.size(), expected.size());
    for (int k = 0; k < records.size(); ++k) {
        SCOPED_TRACE(k);
        const QJsonObject r = records.at(k).toObject();
        EXPECT_EQ(r["kind"].toString(), expected.at(k).kind);
        EXPECT_EQ(r["outcome"].toString(), expected.at(k).outcome);
        EXPECT_EQ(r["reason"].toString(), expected.at(k).reason);
        EXPECT_EQ(r["meter"].toString(), Identity());
        EXPECT_EQ(r["port"].toString(), "COM5");
        const QDateTime at = QDateTime::fromString(r["time"].toString(), Qt::ISODateWithMs);
        EXPECT_TRUE(at.isValid() && at.timeSpec() == Qt::UTC) << r["time"].toString().toStdString();
        if (k > 0) {
            EXPECT_GT(records.at(k - 1)["id"].toInteger(), r["id"].toInteger());
        }
    }

    // The read's record holds what the read saw, value for value.
    const QMap<QString, QString> seen = ByName(read.json()["parameters"].toArray());
    const QJsonObject first = Record(records.at(3)["id"].toInteger());
    EXPECT_EQ(ByName(first["values"].toArray()), seen);
    EXPECT_FALSE(first["values"].toArray().at(0).toObject().contains("ack"));
    // The write's: what the meter holds after it, and which parameters were sent and echoed.
    const QJsonObject written = Record(records.at(1)["id"].toInteger());
    QMap<QString, QString> after = seen;
    after["Damping Time (s)"] = "2.5";
    after["Pulse Width (ms)"] = "200";
    EXPECT_EQ(ByName(written["values"].toArray()), after);
    QMap<QString, QString> acks;
    for (const DMap& p : params) acks[p.Parameter] = "not sent";
    acks["Damping Time (s)"] = acks["Pulse Width (ms)"] = "all";
    EXPECT_EQ(ByName(written["values"].toArray(), "ack"), acks);
    for (const QJsonValue& v : written["values"].toArray())
        if (v["name"].toString() == "Damping Time (s)") {
            EXPECT_EQ(v["registers"].toArray(), QJsonArray{25});
        }

    // --meter lists one meter's records, --limit the newest.
    EXPECT_EQ(Records({"--meter", Identity()}).size(), 4);
    EXPECT_TRUE(Records({"--meter", "5:0"}).isEmpty());
    const QJsonArray newest = Records({"--limit", "1"});
    ASSERT_EQ(newest.size(), 1);
    EXPECT_EQ(newest.at(0)["id"], records.at(0)["id"]);
    // The text list: a record a line, a tab between its columns.
    const CliRun list = Cli({"history"});
    const QStringList lines = list.out.split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 4) << list.out.toStdString();
    const QStringList cells = lines.at(1).split('\t');
    ASSERT_EQ(cells.size(), 8) << lines.at(1).toStdString();
    EXPECT_EQ(cells.at(0), QString::number(records.at(1)["id"].toInteger()));
    EXPECT_EQ(cells.mid(2, 4), QStringList({"write", Identity(), "verified", "COM5"}));
    EXPECT_EQ(cells.at(7), "damping for a noisy pipe");

}

TEST_F(CliHistoryTest, ADiffOfTwoRecordsShowsDisplayUnitsWhileTheMapOnDiskIsTheRecordsOwn) {
    ASSERT_NO_FATAL_FAILURE(StartSim());
    const CliRun before = Cli({"read", "-o", "meter.epf", "--json"});
    ASSERT_EQ(before.code, 0);
    Edited(Path("meter.epf"), Path("changed.epf"), {{"Damping Time (s)", "2.5"}, {"Flow Full Scale", "2.5"}});
    ASSERT_EQ(Cli({"write", "changed.epf", "--only-changed"}).code, 0);
    const CliRun after = Cli({"read", "-o", "after.epf", "--json"});
    ASSERT_EQ(after.code, 0);
    StopSim();
    const QJsonArray reads = OfKind(Records(), "read");
    ASSERT_EQ(reads.size(), 3);
    const QString first = QString::number(reads.last()["id"].toInteger());
    const QString second = QString::number(reads.first()["id"].toInteger());

    // The same record twice: nothing differs.
    const CliRun same = Cli({"history", "diff", first, first});
    EXPECT_EQ(same.code, 0) << same.err.toStdString();
    EXPECT_TRUE(same.out.isEmpty()) << same.out.toStdString();

    // Shown as read shows them, in the units of the display; after a change
    // of the map on disk, in meter values.
    const QString map = Path("home/ZUVMeters/VORDA/ZUVMAP5.map");
    struct Case {
        const char* units;
        const char* key; // of read --json's parameters
    };
    for (const Case& c : {Case{"display", "display"}, Case{"meter", "value"}}) {
        SCOPED_TRACE(c.units);
        if (QString(c.units) == "meter") {
            QStringList lines;
            QString error;
            ASSERT_TRUE(ReadTextLines(map, &lines, &error)) << error.toStdString();
            const qsizetype k = lines.indexOf("Serial number as printed on the meter's label");
            ASSERT_GE(k, 0);
            lines[k] = "Serial number on the label";
            ASSERT_TRUE(WriteTextLines(map, lines, &error)) << error.toStdString();
        }
        const CliRun diff = Cli({"history", "diff", first, second, "--json"});
        EXPECT_EQ(diff.code, 1) << diff.err.toStdString();
        EXPECT_EQ(diff.json()["units"].toString(), c.units);
        const QMap<QString, QString> was = ByName(before.json()["parameters"].toArray(), c.key);
        const QMap<QString, QString> is = ByName(after.json()["parameters"].toArray(), c.key);
        QStringList names;
        for (const QJsonValue& d : diff.json()["differences"].toArray()) {
            const QString name = d["name"].toString();
            names << name;
            EXPECT_EQ(d["first"].toString(), was.value(name)) << name.toStdString();
            EXPECT_EQ(d["second"].toString(), is.value(name)) << name.toStdString();
        }
        EXPECT_EQ(names, QStringList({"Flow Full Scale", "Damping Time (s)"}));
    }
    EXPECT_TRUE(ByName(after.json()["parameters"].toArray(), "display")["Flow Full Scale"].endsWith(" l/s"));
}

TEST_F(CliHistoryTest, RestoreWritesBackWhatDiffersFromARecordAndVerifiesIt) {
    ASSERT_NO_FATAL_FAILURE(StartSim());
    ASSERT_EQ(Cli({"read", "-o", "meter.epf"}).code, 0);
    Edited(Path("meter.epf"), Path("changed.epf"), {{"Damping Time (s)", "2.5"}, {"Pulse Width (ms)", "200"}});
    ASSERT_EQ(Cli({"write", "changed.epf", "--only-changed"}).code, 0);
    const QVector<quint8> original = image;
    StopSim(&image); // the meter as changed
    ASSERT_NE(image, original);
    const qint64 commissioned = Records().last()["id"].toInteger();

    ASSERT_NO_FATAL_FAILURE(StartSim());
    const CliRun restore = Cli({"restore", QString::number(commissioned), "--reason", "back to commissioning", "--json"});
    EXPECT_EQ(restore.code, 0) << restore.err.toStdString();
    EXPECT_EQ(restore.json()["written"].toArray(), (QJsonArray{"Damping Time (s)", "Pulse Width (ms)"}));
    EXPECT_EQ(restore.json()["registersWritten"].toInt(), 3);
    EXPECT_TRUE(restore.json()["mismatches"].toArray().isEmpty());
    // The meter holds the record's values again.
    ASSERT_EQ(Cli({"read", "-o", "restored.epf"}).code, 0);
    QStringList was, is;
    ASSERT_TRUE(ReadTextLines(Path("meter.epf"), &was, nullptr));
    ASSERT_TRUE(ReadTextLines(Path("restored.epf"), &is, nullptr));
    EXPECT_EQ(is, was);
    const CliRun again = Cli({"restore", QString::number(commissioned)});
    EXPECT_EQ(again.code, 0) << again.err.toStdString();
    EXPECT_TRUE(again.out.startsWith("nothing to write")) << again.out.toStdString();
    QVector<quint8> regs;
    EXPECT_EQ(StopSim(&regs), Writes({"Damping Time (s)", "Pulse Width (ms)"}, original));
    EXPECT_EQ(regs, original);

    // Recorded as a restore of that record, with the record's values.
    const QJsonArray restores = OfKind(Records(), "restore");
    ASSERT_EQ(restores.size(), 1);
    const QJsonObject r = Record(restores.at(0)["id"].toInteger());
    EXPECT_EQ(r["reason"].toString(), "back to commissioning");
    EXPECT_EQ(r["outcome"].toString(), "verified");
    EXPECT_EQ(r["details"]["restoredFrom"].toString(), QString::number(commissioned));
    EXPECT_EQ(ByName(r["values"].toArray()), ByName(Record(commissioned)["values"].toArray()));

    // Another meter, or one with another map, is refused before anything is written.
    struct Other {
        const char* name;
        quint32 serial;
        int mapNumber;
        QString refusal;
    };
    const quint32 serial = Serial();
    const QList<Other> others{
        {"another serial number", serial + 1, 5,
         QStringLiteral("is of meter %1, this is meter 5:%2").arg(Identity()).arg(serial + 1)},
        {"another map", serial, 4, "is of a meter with map 5, this meter has map 4"},
    };
    for (const Other& o : others) {
        SCOPED_TRACE(o.name);
        image = original;
        UseSerial(o.serial);
        image[200] = quint8(o.mapNumber);
        ASSERT_NO_FATAL_FAILURE(StartSim());
        const CliRun refused = Cli({"restore", QString::number(commissioned)});
        EXPECT_EQ(refused.code, 1);
        EXPECT_TRUE(refused.err.contains(o.refusal)) << refused.err.toStdString();
        EXPECT_TRUE(refused.err.contains("nothing was written")) << refused.err.toStdString();
        EXPECT_TRUE(StopSim().isEmpty());
    }
}

TEST_F(CliHistoryTest, RecordArgumentsThatDoNotServeEndWithTheirExitCode) {
    struct Case {
        QStringList arguments;
        int code;
    };
    const QList<Case> cases{
        {{"history", "diff", "1", "999"}, 6},
        {{"restore", "999"}, 6},
        {{"history", "show", "0"}, 2},
        {{"history", "diff", "1"}, 2},
        {{"history", "frobnicate"}, 2},
        {{"history", "--limit", "none"}, 2},
        {{"history", "show", "1", "--meter", "5:1"}, 2},
        {{"read", "-o", "x.epf", "--reason", "why"}, 2},
    };
    ASSERT_NO_FATAL_FAILURE(StartSim());
    ASSERT_EQ(Cli({"read", "-o", "meter.epf"}).code, 0); // record 1
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        const CliRun r = Cli(c.arguments);
        EXPECT_EQ(r.code, c.code);
        EXPECT_EQ(r.err.count('\n'), 1) << r.err.toStdString();
    }
    EXPECT_TRUE(StopSim().isEmpty());
    EXPECT_FALSE(QFile::exists(Path("x.epf")));
}

TEST_F(CliHistoryTest, TwoProgramsRecordingAtOnceLoseNoRecord) {
    ASSERT_NO_FATAL_FAILURE(StartSim());
    const QString fiveIs = Identity();
    SimProcess second{root.filePath("second"), sim.PortDir()};
    UseSerial(Serial() + 1);
    const QString sevenIs = Identity();
    ASSERT_NO_FATAL_FAILURE(second.Start(image, 7));
    ASSERT_EQ(Cli({"scan"}).code, 0); // settles the user folder; the history is not made yet
    ASSERT_FALSE(QFile::exists(HistoryPath()));
    constexpr int kRounds = 5;
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE(round);
        QProcess five, seven;
        StartCli(five, {"read", "--com", "5", "-o", "five.epf"});
        StartCli(seven, {"read", "--com", "7", "-o", "seven.epf"});
        for (QProcess* p : {&five, &seven}) {
            ASSERT_TRUE(p->waitForFinished(60000));
            EXPECT_EQ(p->exitCode(), 0);
            EXPECT_TRUE(p->readAllStandardError().isEmpty());
        }
    }
    second.Stop();
    StopSim();
    // Straight from the store: every record of both programs.
    HistoryStore store;
    HistoryLocation location;
    QString error;
    ASSERT_TRUE(HistoryLocation::Parse(HistoryPath(), &location, &error));
    ASSERT_TRUE(store.Open(location, &error)) << error.toStdString();
    const auto meters = store.Meters(&error);
    ASSERT_TRUE(meters) << error.toStdString();
    QMap<QString, qint64> counts;
    for (const HistoryMeter& m : *meters) counts.insert(m.meter, m.records);
    EXPECT_EQ(counts, (QMap<QString, qint64>{{fiveIs, kRounds}, {sevenIs, kRounds}}));
}

TEST_F(CliHistoryTest, AHistoryThatCannotBeWrittenIsToldOncePerCommandAndChangesNothingElse) {
    ASSERT_NO_FATAL_FAILURE(StartSim());
    const CliRun first = Cli({"read", "-o", "meter.epf"});
    ASSERT_EQ(first.code, 0);
    Edited(Path("meter.epf"), Path("changed.epf"), {{"Damping Time (s)", "2.5"}});
    QFile damaged(Path("damaged.sqlite"));
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    damaged.write(QByteArray(8192, 'x'));
    damaged.close();
    struct Place {
        const char* name;
        QString address;
    };
    const QList<Place> places{
        {"below a regular file", Path("meter.epf/history.sqlite")},
        {"a damaged database", Path("damaged.sqlite")},
        {"a shared store that does not answer", "postgresql://vorda:s3cret@127.0.0.1:1/vorda"},
        {"no usable address", "mysql://vorda:s3cret@127.0.0.1/vorda"},
    };
    struct Command {
        QStringList arguments;
        int code;
        const char* kind; // of the event told
    };
    const QList<Command> commands{
        {{"write", "changed.epf", "--only-changed"}, 0, "read"}, // a read, then a write
        {{"diff", "meter.epf"}, 1, "read"},
        {{"write", "meter.epf", "--only-changed", "--reason", "back"}, 0, "read"},
        {{"read", "-o", "again.epf"}, 0, "read"},
    };
    for (const Place& place : places) {
        SCOPED_TRACE(place.name);
        const QList<QPair<QString, QString>> env{{"VORDA_HISTORY", place.address}};
        for (const Command& c : commands) {
            SCOPED_TRACE(c.arguments.join(' ').toStdString());
            const CliRun r = Cli(c.arguments, env);
            EXPECT_EQ(r.code, c.code);
            EXPECT_EQ(r.err.count('\n'), 1) << r.err.toStdString();
            EXPECT_TRUE(r.err.startsWith(QStringLiteral("vorda-cli: Meter history: the %1 ").arg(c.kind)))
                << r.err.toStdString();
            EXPECT_FALSE(r.err.contains("s3cret"));
        }
        QStringList was, is;
        ASSERT_TRUE(ReadTextLines(Path("meter.epf"), &was, nullptr));
        ASSERT_TRUE(ReadTextLines(Path("again.epf"), &is, nullptr));
        EXPECT_EQ(is, was);
        // With --json the line goes to standard error all the same, and the
        // result says it; it is no problem of the command's.
        const CliRun json = Cli({"read", "-o", "again.epf", "--json"}, env);
        EXPECT_EQ(json.code, 0);
        EXPECT_EQ(json.err.count("Meter history:"), 1) << json.err.toStdString();
        const QJsonObject told = json.json()["history"].toObject();
        EXPECT_EQ(told["recorded"].toInt(), 0);
        EXPECT_EQ("vorda-cli: " + told["problem"].toString() + "\n", json.err);
        EXPECT_TRUE(json.json()["problems"].toArray().isEmpty());
        EXPECT_FALSE(json.out.contains("s3cret"));
        // The history commands cannot do without it.
        const CliRun list = Cli({"history"}, env);
        EXPECT_EQ(list.code, 5);
        EXPECT_EQ(list.err.count('\n'), 1) << list.err.toStdString();
        EXPECT_FALSE(list.err.contains("s3cret"));
    }
    StopSim();
    // The working history kept the one read made with it.
    EXPECT_EQ(Records().size(), 1);
}

TEST_F(CliHistoryTest, AMeterWithoutASerialNumberIsRecordedUnderEachConnectionApart) {
    UseSerial(0);
    ASSERT_NO_FATAL_FAILURE(StartSim());
    ASSERT_EQ(Cli({"read", "-o", "one.epf"}).code, 0);
    ASSERT_EQ(Cli({"read", "-o", "two.epf"}).code, 0);
    const QJsonArray records = Records();
    ASSERT_EQ(records.size(), 2);
    QStringList meters;
    for (const QJsonValue& r : records) {
        meters << r["meter"].toString();
        EXPECT_TRUE(r["meter"].toString().startsWith("unidentified:COM5:")) << r["meter"].toString().toStdString();
        EXPECT_TRUE(r["serial"].toString().isEmpty());
    }
    EXPECT_NE(meters.at(0), meters.at(1));
    // No meter can be shown to be that one: nothing is restored from it.
    const CliRun restore = Cli({"restore", QString::number(records.at(1)["id"].toInteger())});
    EXPECT_EQ(restore.code, 1);
    EXPECT_TRUE(restore.err.contains("without a serial number")) << restore.err.toStdString();
    EXPECT_TRUE(StopSim().isEmpty());
}

// A record keeps its numbers in one form: made under a comma locale it
// equals the same meter read under a point locale.
TEST_F(CliHistoryTest, RecordsMadeUnderDifferentLocalesMeanTheSame) {
    ASSERT_NO_FATAL_FAILURE(StartSim());
    const CliRun comma = Cli({"read", "-o", "comma.epf"}, {{"LC_ALL", "de_DE.UTF-8"}});
    ASSERT_EQ(comma.code, 0) << comma.err.toStdString();
    ASSERT_TRUE(comma.out.contains("Damping Time (s)\t1,1")) << comma.out.toStdString();
    ASSERT_EQ(Cli({"read", "-o", "point.epf"}, {{"LC_ALL", "C"}}).code, 0);
    StopSim();
    const QJsonArray records = Records();
    ASSERT_EQ(records.size(), 2);
    const qint64 made = records.at(1)["id"].toInteger();
    EXPECT_EQ(ByName(Record(made)["values"].toArray())["Damping Time (s)"], "1.1");
    const CliRun diff = Cli({"history", "diff", QString::number(made), QString::number(records.at(0)["id"].toInteger())});
    EXPECT_EQ(diff.code, 0) << diff.out.toStdString();
}

} // namespace
} // namespace vorda::test
