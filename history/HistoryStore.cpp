#include "history/HistoryStore.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrlQuery>
#include <QVariant>

#include <atomic>
#include <functional>

namespace vorda {

QString HistoryLocation::Shown() const {
    if (kind == Kind::Sqlite) return path;
    return url.toString(QUrl::RemovePassword);
}

bool HistoryLocation::Parse(const QString& text, HistoryLocation* location, QString* error) {
    const QString t = text.trimmed();
    if (t.startsWith(QLatin1String("postgresql://")) || t.startsWith(QLatin1String("postgres://"))) {
        QUrl url(t, QUrl::StrictMode);
        const QString database = url.path().mid(1);
        if (!url.isValid() || url.host().isEmpty() || database.isEmpty()) {
            QUrl shown(t);
            *error = QStringLiteral("The meter history's address %1 names no host and database "
                                    "(postgresql://user:password@host:port/database)")
                         .arg(shown.toString(QUrl::RemovePassword));
            return false;
        }
        location->kind = Kind::Postgres;
        location->url = url;
        location->path.clear();
        return true;
    }
    if (t.contains(QLatin1String("://"))) {
        *error = QStringLiteral("The meter history's address %1 is neither a file nor a postgresql:// URL")
                     .arg(QUrl(t).toString(QUrl::RemovePassword));
        return false;
    }
    if (t.isEmpty()) {
        *error = QStringLiteral("The meter history's address is empty");
        return false;
    }
    location->kind = Kind::Sqlite;
    location->path = QFileInfo(t).absoluteFilePath();
    location->url.clear();
    return true;
}

namespace {
std::atomic<int> connectionCount{0};

const char kColumns[] =
    "uid, recorded_at, kind, meter, serial, map_number, map_file, map_hash, account, user_name, host, "
    "version, com_port, connection, reason, outcome, details";

QString CreateRecordsSql(bool postgres) {
    return QStringLiteral("CREATE TABLE IF NOT EXISTS meter_records ("
                          "id %1 PRIMARY KEY, uid TEXT NOT NULL UNIQUE, recorded_at TEXT NOT NULL, "
                          "kind TEXT NOT NULL, meter TEXT NOT NULL, serial TEXT NOT NULL, "
                          "map_number INTEGER NOT NULL, map_file TEXT NOT NULL, map_hash TEXT NOT NULL, "
                          "account TEXT NOT NULL, user_name TEXT NOT NULL, host TEXT NOT NULL, "
                          "version TEXT NOT NULL, com_port TEXT NOT NULL, connection TEXT NOT NULL, "
                          "reason TEXT NOT NULL, outcome TEXT NOT NULL, details TEXT NOT NULL, "
                          "params TEXT NOT NULL)")
        .arg(postgres ? QStringLiteral("BIGSERIAL") : QStringLiteral("INTEGER"));
}

// The record's columns from a query that selected kColumns after the id.
HistoryRecord RecordOfRow(const QSqlQuery& q) {
    HistoryRecord r;
    int c = 0;
    r.id = q.value(c++).toLongLong();
    r.uid = q.value(c++).toString();
    r.at = QDateTime::fromString(q.value(c++).toString(), Qt::ISODateWithMs);
    r.kind = q.value(c++).toString();
    r.meter = q.value(c++).toString();
    r.serial = q.value(c++).toString();
    r.mapNumber = q.value(c++).toInt();
    r.mapFile = q.value(c++).toString();
    r.mapHash = q.value(c++).toString();
    r.made.account = q.value(c++).toString();
    r.made.userName = q.value(c++).toString();
    r.made.host = q.value(c++).toString();
    r.made.version = q.value(c++).toString();
    r.comPort = q.value(c++).toString();
    r.connection = q.value(c++).toString();
    r.reason = q.value(c++).toString();
    r.outcome = q.value(c++).toString();
    r.details = q.value(c++).toString();
    return r;
}
} // namespace

HistoryStore::HistoryStore()
    : connectionName_(QStringLiteral("vorda-history-%1").arg(connectionCount.fetch_add(1))) {}

HistoryStore::~HistoryStore() { Close(); }

bool HistoryStore::IsOpen() const {
    return QSqlDatabase::contains(connectionName_) && QSqlDatabase::database(connectionName_, false).isOpen();
}

void HistoryStore::Close() {
    if (!QSqlDatabase::contains(connectionName_)) return;
    {
        QSqlDatabase db = QSqlDatabase::database(connectionName_, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(connectionName_);
}

QString HistoryStore::Failure(const QString& what) const {
    QString text = what;
    // A driver's message must not carry the password along.
    const QString password = location_.url.password();
    if (!password.isEmpty()) text.replace(password, QStringLiteral("***"));
    return text.simplified();
}

bool HistoryStore::Open(const HistoryLocation& location, QString* error) {
    Close();
    location_ = location;
    const bool postgres = location.kind == HistoryLocation::Kind::Postgres;
    const QString driver = postgres ? QStringLiteral("QPSQL") : QStringLiteral("QSQLITE");
    if (!QSqlDatabase::isDriverAvailable(driver)) {
        *error = QStringLiteral("the Qt SQL driver %1 is not installed (Debian package %2)")
                     .arg(driver, postgres ? QStringLiteral("libqt6sql6-psql") : QStringLiteral("libqt6sql6-sqlite"));
        return false;
    }
    QSqlDatabase db = QSqlDatabase::addDatabase(driver, connectionName_);
    if (postgres) {
        const QUrl& url = location.url;
        db.setHostName(url.host());
        db.setPort(url.port(5432));
        db.setDatabaseName(url.path().mid(1));
        db.setUserName(url.userName());
        db.setPassword(url.password());
        QStringList options{QStringLiteral("connect_timeout=3")};
        const QUrlQuery query(url);
        for (const auto& item : query.queryItems(QUrl::FullyDecoded))
            if (item.first == QLatin1String("sslmode")) options << QStringLiteral("sslmode=") + item.second;
        db.setConnectOptions(options.join(QLatin1Char(';')));
    } else {
        const QFileInfo file(location.path);
        // A device or a pipe under that name would hang or be damaged.
        if (file.exists() && !file.isFile()) {
            *error = location.path + QStringLiteral(" is not a regular file");
            Close();
            return false;
        }
        if (!QDir().mkpath(file.absolutePath())) {
            *error = QStringLiteral("the folder %1 cannot be made").arg(file.absolutePath());
            Close();
            return false;
        }
        db.setDatabaseName(location.path);
        // Another program writing at this moment is waited for, not failed.
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=10000"));
    }
    if (!db.open()) {
        *error = Failure(db.lastError().text());
        Close();
        return false;
    }
    if (!CreateSchema(error)) {
        Close();
        return false;
    }
    return true;
}

bool HistoryStore::CreateSchema(QString* error) {
    QSqlDatabase db = QSqlDatabase::database(connectionName_, false);
    const bool postgres = location_.kind == HistoryLocation::Kind::Postgres;
    QSqlQuery q(db);
    // Stations opening a new shared database at once make its schema once.
    if (!db.transaction()) {
        *error = Failure(db.lastError().text());
        return false;
    }
    auto fail = [&](const QSqlQuery& failed) {
        *error = Failure(failed.lastError().text());
        db.rollback();
        return false;
    };
    if (postgres && !q.exec(QStringLiteral("SELECT pg_advisory_xact_lock(7305010)"))) return fail(q);
    if (!q.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS vorda_schema (version INTEGER NOT NULL)"))) return fail(q);
    if (!q.exec(QStringLiteral("SELECT MAX(version) FROM vorda_schema"))) return fail(q);
    const QVariant found = q.next() ? q.value(0) : QVariant();
    if (!found.isNull() && found.toInt() > kHistorySchemaVersion) {
        *error = QStringLiteral("it was made by a newer program (schema version %1, this program knows %2)")
                     .arg(found.toInt())
                     .arg(kHistorySchemaVersion);
        db.rollback();
        return false;
    }
    if (!q.exec(CreateRecordsSql(postgres))) return fail(q);
    if (!q.exec(QStringLiteral("CREATE INDEX IF NOT EXISTS meter_records_meter ON meter_records (meter, id)")))
        return fail(q);
    if (!q.exec(QStringLiteral("CREATE INDEX IF NOT EXISTS meter_records_connection ON meter_records (connection)")))
        return fail(q);
    if (found.isNull()) {
        q.prepare(QStringLiteral("INSERT INTO vorda_schema (version) VALUES (?)"));
        q.addBindValue(kHistorySchemaVersion);
        if (!q.exec()) return fail(q);
    }
    if (!db.commit()) {
        *error = Failure(db.lastError().text());
        db.rollback();
        return false;
    }
    return true;
}

bool HistoryStore::Append(const HistoryRecord& r, QString* error, qint64* id) {
    QSqlDatabase db = QSqlDatabase::database(connectionName_, false);
    if (!db.isOpen()) {
        *error = QStringLiteral("the history is not open");
        return false;
    }
    const bool postgres = location_.kind == HistoryLocation::Kind::Postgres;
    if (!db.transaction()) {
        *error = Failure(db.lastError().text());
        return false;
    }
    QSqlQuery q(db);
    const QString insert = QStringLiteral("INSERT %1 INTO meter_records (%2, params) "
                                          "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) %3")
                               .arg(postgres ? QString() : QStringLiteral("OR IGNORE"), QLatin1String(kColumns),
                                    postgres ? QStringLiteral("ON CONFLICT (uid) DO NOTHING") : QString());
    q.prepare(insert);
    for (const QVariant& v : {QVariant(r.uid), QVariant(r.at.toUTC().toString(Qt::ISODateWithMs)), QVariant(r.kind),
                              QVariant(r.meter), QVariant(r.serial), QVariant(r.mapNumber), QVariant(r.mapFile),
                              QVariant(r.mapHash), QVariant(r.made.account), QVariant(r.made.userName),
                              QVariant(r.made.host), QVariant(r.made.version), QVariant(r.comPort),
                              QVariant(r.connection), QVariant(r.reason), QVariant(r.outcome), QVariant(r.details),
                              QVariant(ValuesJson(r.values))})
        // An empty text is bound as one, not as NULL, which the NOT NULL
        // columns would refuse (and INSERT OR IGNORE drop without a word).
        q.addBindValue(v.toString().isNull() ? QString(QLatin1String("")) : v.toString());
    // Map numbers are compared as numbers.
    q.bindValue(5, r.mapNumber);
    bool ok = q.exec();
    QString failed = ok ? QString() : q.lastError().text();
    if (ok && id) {
        QSqlQuery idQuery(db);
        idQuery.prepare(QStringLiteral("SELECT id FROM meter_records WHERE uid = ?"));
        idQuery.addBindValue(r.uid);
        ok = idQuery.exec() && idQuery.next();
        if (ok) *id = idQuery.value(0).toLongLong();
        else failed = idQuery.lastError().text().isEmpty() ? QStringLiteral("the record was not stored")
                                                           : idQuery.lastError().text();
    }
    if (!ok) {
        *error = Failure(failed);
        db.rollback();
        return false;
    }
    if (!db.commit()) {
        *error = Failure(db.lastError().text());
        db.rollback();
        return false;
    }
    return true;
}

namespace {
template <typename Bind>
std::optional<QList<HistoryRecord>> Select(const QString& connectionName, const QString& where, bool withValues,
                                           const Bind& bind, QString* error,
                                           const std::function<QString(const QString&)>& failure) {
    QSqlDatabase db = QSqlDatabase::database(connectionName, false);
    if (!db.isOpen()) {
        *error = QStringLiteral("the history is not open");
        return std::nullopt;
    }
    QSqlQuery q(db);
    q.setForwardOnly(true);
    q.prepare(QStringLiteral("SELECT id, %1%2 FROM meter_records %3")
                  .arg(QLatin1String(kColumns), withValues ? QStringLiteral(", params") : QString(), where));
    bind(q);
    if (!q.exec()) {
        *error = failure(q.lastError().text());
        return std::nullopt;
    }
    QList<HistoryRecord> out;
    while (q.next()) {
        HistoryRecord r = RecordOfRow(q);
        if (withValues && !ValuesFromJson(q.value(18).toString(), &r.values)) {
            *error = QStringLiteral("record %1 holds damaged values").arg(r.id);
            return std::nullopt;
        }
        out << r;
    }
    return out;
}
} // namespace

std::optional<QList<HistoryRecord>> HistoryStore::List(const QString& meter, int limit, QString* error) {
    QString where = meter.isEmpty() ? QString() : QStringLiteral("WHERE meter = ? ");
    where += QStringLiteral("ORDER BY id DESC");
    if (limit > 0) where += QStringLiteral(" LIMIT %1").arg(limit);
    return Select(connectionName_, where, false, [&](QSqlQuery& q) {
        if (!meter.isEmpty()) q.addBindValue(meter);
    }, error, [this](const QString& t) { return Failure(t); });
}

std::optional<HistoryRecord> HistoryStore::Get(qint64 id, QString* error) {
    error->clear();
    const auto found = Select(connectionName_, QStringLiteral("WHERE id = ?"), true,
                              [&](QSqlQuery& q) { q.addBindValue(id); }, error,
                              [this](const QString& t) { return Failure(t); });
    if (!found || found->isEmpty()) return std::nullopt;
    return found->first();
}

std::optional<QList<HistoryRecord>> HistoryStore::OfConnection(const QString& connection, QString* error) {
    return Select(connectionName_, QStringLiteral("WHERE connection = ? ORDER BY id"), true,
                  [&](QSqlQuery& q) { q.addBindValue(connection); }, error,
                  [this](const QString& t) { return Failure(t); });
}

std::optional<QList<HistoryRecord>> HistoryStore::Oldest(int limit, QString* error) {
    return Select(connectionName_, QStringLiteral("ORDER BY id LIMIT %1").arg(limit), true, [](QSqlQuery&) {},
                  error, [this](const QString& t) { return Failure(t); });
}

bool HistoryStore::Remove(qint64 id, QString* error) {
    QSqlQuery q(QSqlDatabase::database(connectionName_, false));
    q.prepare(QStringLiteral("DELETE FROM meter_records WHERE id = ?"));
    q.addBindValue(id);
    if (q.exec()) return true;
    *error = Failure(q.lastError().text());
    return false;
}

std::optional<QList<HistoryMeter>> HistoryStore::Meters(QString* error) {
    QSqlQuery q(QSqlDatabase::database(connectionName_, false));
    q.setForwardOnly(true);
    if (!q.exec(QStringLiteral("SELECT meter, COUNT(*), MAX(recorded_at), MAX(id) AS newest FROM meter_records "
                               "GROUP BY meter ORDER BY newest DESC"))) {
        *error = Failure(q.lastError().text());
        return std::nullopt;
    }
    QList<HistoryMeter> out;
    while (q.next())
        out << HistoryMeter{q.value(0).toString(), q.value(1).toLongLong(),
                            QDateTime::fromString(q.value(2).toString(), Qt::ISODateWithMs)};
    return out;
}

} // namespace vorda
