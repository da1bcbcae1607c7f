/*
 * Brings the connected database up to the newest script in an upgrade package. Run reads the
 * current level from UpDateLog and takes the package's scripts above it. Most scripts run batch by
 * batch on the session connection inside one transaction. Scripts marked OSQL run through the
 * external osql query tool instead. Each tool run is appended to a log file in the application
 * folder, and failing script numbers are collected in failedToolScripts_ for UpgradeSucceededText.
 * The view callbacks are optional and are called only when set.
 */
#include "LumoBusiness63/maintenance/DatabaseUpgrade.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "LumoBusiness63/SessionContext.h"
#include "LumoBusiness63/data/Connection.h"
#include "LumoBusiness63/data/LumoError.h"
#include "LumoBusiness63/data/Transaction.h"
#include "LumoBusiness63/services/ErrorTrail.h"
#include "LumoBusiness63/services/IniFiles.h"
#include "LumoBusiness63/services/Messages.h"
#include "LumoBusiness63/services/Sql.h"
#include "LumoBusiness63/services/Utilities.h"

namespace LumoBusiness63 {

namespace {

// Command timeout given to the session connection for the upgrade. It is separate from the query
// tool timeout in UpgradeSettings.
constexpr int UpgradeTimeout = 3000;

std::string ReplaceAll(std::string text, const std::string& from, const std::string& to) {
    // Each search resumes just past the inserted text, so replacement text that contains the
    // searched text is not replaced again; "*GO*" to "GO" turns "a*GO*b" into "aGOb".
    for (std::size_t at = text.find(from); at != std::string::npos;
         at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

bool IsBlank(const std::string& text) {
    // Also true for empty text, which lets callers drop empty batches and skip empty scripts.
    return std::all_of(text.begin(), text.end(),
                       [](unsigned char c) { return std::isspace(c) != 0; });
}

// The piece without the first occurrence of the prefix, compared without regard to case.
std::string WithoutPrefix(const std::string& piece, const std::string& prefix) {
    // The search runs on a lowered copy and the found index is used on the original piece; both
    // have the same length because only ASCII letters change. Example: " data source=srv " with
    // prefix "Data Source=" gives "srv".
    const std::string lower = ToLowerAscii(piece);
    const std::size_t at = lower.find(ToLowerAscii(prefix));
    // A piece without the prefix is kept whole, only trimmed.
    if (at == std::string::npos) return TrimBlanks(piece);
    return TrimBlanks(piece.substr(0, at) + piece.substr(at + prefix.size()));
}

[[noreturn]] void MissingConnectionValues() {
    throw LumoError(ConnectionValuesMissing, UpdateText::ConnectionError, "GetCommandLine");
}

bool IsFile(const std::string& path) {
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec);
}

// Appends one run of the query tool to the log in the application folder; the password is not
// written.
void AppendLog(const std::string& appPath, int updateID, const std::string& program,
               const QueryToolLogin& login, const std::string& output, const std::string& outcome) {
    // Opened in append and binary mode, so earlier runs stay and the CRLF line ends are written as
    // given.
    std::ofstream log(appPath + UpdateText::LogFile, std::ios::binary | std::ios::app);
    // Integrated logins show -E and no user. The output gets a closing CRLF only when it is
    // non-empty and does not already end in a newline.
    log << "==== " << DateTime::Now().DateTimeText() << " script " << updateID << ": " << program
        << (login.integrated ? " -E" : "") << " -S " << login.server << " -d " << login.database
        << (login.integrated ? "" : " -U " + login.user) << " (" << outcome << ")\r\n"
        << output << (output.empty() || output.back() == '\n' ? "" : "\r\n");
}

}  // namespace

// Splits the string at each ';' and takes the server, database, user and password from pieces
// holding those keys. The key test is case-sensitive, but the prefix removal is not. Example:
// "Data Source=srv;Initial Catalog=db;Integrated Security=SSPI" gives server "srv", database "db",
// integrated true and no user, which passes both checks.
QueryToolLogin QueryToolLogin::From(const std::string& connectionString) {
    QueryToolLogin login;
    std::size_t start = 0;
    // Uses <= so the text after the last ';' is read too; a trailing ';' yields one empty piece
    // that matches nothing.
    while (start <= connectionString.size()) {
        std::size_t end = connectionString.find(';', start);
        if (end == std::string::npos) end = connectionString.size();
        const std::string piece = connectionString.substr(start, end - start);
        if (piece.find("Data Source") != std::string::npos)
            login.server = WithoutPrefix(piece, "Data Source=");
        else if (piece.find("Initial Catalog") != std::string::npos)
            login.database = WithoutPrefix(piece, "Initial Catalog=");
        else if (piece.find("User ID") != std::string::npos)
            login.user = WithoutPrefix(piece, "User ID=");
        else if (piece.find("PassWord") != std::string::npos)
            login.password = WithoutPrefix(piece, "PassWord=");
        // After the last piece, end equals the size, so start becomes size + 1 and the loop ends.
        start = end + 1;
    }
    login.integrated = connectionString.find("Integrated Security=SSPI") != std::string::npos;
    if (login.server.empty() || login.database.empty()) MissingConnectionValues();
    // Integrated logins need no user. Other logins need one, but an empty password is accepted.
    if (!login.integrated && login.user.empty()) MissingConnectionValues();
    return login;
}

std::string GetCommandLine(const std::string& connectionString, const std::string& appPath,
                           const std::string& scriptFilePath) {
    // Parsed by QueryToolLogin::From, so missing values throw here as well. The script path is
    // quoted so it may contain spaces.
    const QueryToolLogin l = QueryToolLogin::From(connectionString);
    if (l.integrated)
        return appPath + "osql.exe -E -S " + l.server + " -d " + l.database + " -i " + "\"" +
               scriptFilePath + "\"";
    return appPath + "osql.exe -S " + l.server + " -d " + l.database + " -U " + l.user + " -P " +
           l.password + " -i " + "\"" + scriptFilePath + "\"";
}

// Splits a script into batches at lines ending in GO, so the connection can run each one
// separately. The appended CRLF GO CRLF closes the last batch, and "*GO*" markers count as GO.
// Example: "A\r\nGO\r\nB" becomes "A\r\nGO\r\nB\r\nGO\r\n", which splits into "A\r\n", "B\r\n" and
// an empty tail that is dropped.
std::vector<std::string> ConnectionBatches(const std::string& script) {
    const std::string text = ReplaceAll(script + "\r\n" + "GO" + "\r\n", "*GO*", "GO");
    // Matched on a lowered copy so any case of GO splits; the indexes are then used on the
    // original text, which has the same length.
    const std::string lower = ToLowerAscii(text);
    std::vector<std::string> pieces;
    std::size_t start = 0;
    for (std::size_t at = lower.find("go\r\n"); at != std::string::npos;
         at = lower.find("go\r\n", start)) {
        pieces.push_back(text.substr(start, at - start));
        // Skips the four characters of the separator, so they belong to no batch.
        start = at + 4;
    }
    pieces.push_back(text.substr(start));
    std::vector<std::string> batches;
    for (std::string& piece : pieces)
        if (!IsBlank(piece)) batches.push_back(std::move(piece));
    return batches;
}

// Starts from the defaults of UpgradeSettings and replaces only the values the INI file supplies.
UpgradeSettings UpgradeSettings::Read() {
    UpgradeSettings s;
    const std::string password = ReadIni("PackagePassword", "Update");
    if (!password.empty()) s.packagePassword = password;
    const auto seconds = ParseNumber(ReadIni("QueryToolTimeout", "Update"));
    // Zero, negative or unreadable timeouts leave the default in place.
    if (seconds && *seconds > 0) s.queryToolTimeoutSeconds = static_cast<int>(*seconds);
    return s;
}

std::string PackageConnectionString(const std::string& appPath, const std::string& password) {
    // Initial Catalog holds the path of the package file itself.
    return std::string("Provider=MSDASQL.1;") + "Persist Security Info=False;" +
           "User ID=Admin;PassWord=" + password + ";" +
           "Data Source=MS Access Database;Initial Catalog=" + appPath + UpdateText::PackageFile;
}

// Looks for the query tool in this order: osql or osql.exe in the application folder, the
// LUMO_OSQL environment variable, an executable osql beside the running program, then the search
// path. If all of these fail, it returns the application-folder path, and starting the tool then
// reports the error.
std::string QueryToolProgram(const std::string& appPath) {
    for (const char* name : {"osql", "osql.exe"}) {
        const std::string path = ResolveFileName(appPath + name);
        if (IsFile(path)) return path;
    }
    if (const char* tool = std::getenv("LUMO_OSQL"); tool && *tool) return tool;
    // applicationDirPath needs an application object, so this step is skipped without one.
    if (QCoreApplication::instance()) {
        const QString beside = QCoreApplication::applicationDirPath() + "/osql";
        if (QFileInfo(beside).isExecutable()) return beside.toStdString();
    }
    const QString found = QStandardPaths::findExecutable("osql");
    return found.isEmpty() ? appPath + "osql" : found.toStdString();
}

std::string UpgradeSucceededText(const std::vector<int>& failed, const std::string& appPath) {
    if (failed.empty()) return UpdateText::Succeeded;
    std::string numbers;
    // Failed scripts 3 and 7 give "3, 7", followed by a line naming the log file.
    for (int n : failed) numbers += (numbers.empty() ? "" : ", ") + std::to_string(n);
    return std::string(UpdateText::Succeeded) + "\r\n\r\n" + "以下升级脚本执行出错: " + numbers +
           "\r\n" + "详细信息见 " + appPath + UpdateText::LogFile;
}

DatabaseUpgrade::DatabaseUpgrade(View view, UpgradeSettings settings)
    : view_(std::move(view)), settings_(std::move(settings)) {}

std::string DatabaseUpgrade::PackagePath() {
    return ResolveFileName(Session().appPath + UpdateText::PackageFile);
}

int DatabaseUpgrade::Level() {
    auto rs = Session().Db().Execute("SELECT MAX(UpDateID) AS UpDateID FROM UpDateLog");
    const Value level = rs->Eof() ? Value::Null() : rs->GetValue(0);
    // MAX over an empty UpDateLog yields NULL, which counts as level 0, so every script in the
    // package is pending.
    return level.IsNull() ? 0 : level.ToInteger();
}

void DatabaseUpgrade::Message(const std::string& text) const {
    if (view_.message) view_.message(text);
}

void DatabaseUpgrade::Repaint() const {
    if (view_.repaint) view_.repaint();
}

void DatabaseUpgrade::Run() {
    // Per-run state is reset first, so what is read after a run describes only that run.
    lastApplied_ = 0;
    failedToolScripts_.clear();
    const std::string appPath = Session().appPath;
    Connection& db = Session().Db();
    const int level = Level();
    Message(UpdateText::Reading);
    const std::vector<PackageScript> scripts = ReadPendingScripts(PackagePath(), level);
    // One step more than the number of scripts, for the reading step taken right away.
    if (view_.startProgress) view_.startProgress(static_cast<int>(scripts.size()) + 1);
    if (view_.stepProgress) view_.stepProgress();
    if (!scripts.empty()) {
        Message(UpdateText::Upgrading);
        db.CommandTimeout(UpgradeTimeout);
        Transaction trans(db);
        std::string paraLenScript;
        int paraLenID = 0;
        for (const PackageScript& row : scripts) {
            const std::string remark = TrimBlanks(row.remark);
            // SKIP ends the loop at that row. Later scripts are not applied, and the logged level
            // is the last row before it.
            if (remark == "SKIP") break;
            // Set before the script runs, so a row counts as applied even when its script is empty
            // or deferred.
            lastApplied_ = row.updateID;
            const bool paraLen = EqualsNoCase(remark, "OSQL-UpdateParaLen");
            Message(remark.empty() || remark == "OSQL" ? UpdateText::Updating : remark);
            Repaint();
            const bool empty = IsBlank(row.sqlScript);
            // The OSQL-UpdateParaLen script is held back until after the commit. If several rows
            // carry this mark, only the last one is kept.
            if (paraLen) {
                paraLenScript = row.sqlScript;
                paraLenID = row.updateID;
            } else if (remark == "OSQL") {
                if (!empty) UpdateByOSQL(row.sqlScript, row.updateID);
            } else if (!empty) {
                UpdateByConnection(row.sqlScript);
            }
            if (view_.stepProgress) view_.stepProgress();
            Repaint();
        }
        // Records the highest applied number and the operator; Level reads this row on the next
        // run.
        db.Execute("INSERT INTO UpDateLog (UpDateID,UpDateUser,UpDateDate) VALUES (" +
                   std::to_string(lastApplied_) + ",'" + SqlText(Session().operatorNo) +
                   "',GetDate())");
        db.Execute("p_AlterSizeCol 'ADD'");
        db.Execute("UPDATE DictSize SET Posted=1");
        // Reached only when no step threw. The deferred script then runs against the committed
        // state.
        trans.Commit();
        if (paraLenID != 0 && !IsBlank(paraLenScript)) UpdateByOSQL(paraLenScript, paraLenID);
    }
    // Cleared on every run, even when nothing was pending; a failed write throws.
    if (!WriteIni("0", "MustUpdateDatabase", "Startup", appPath + "Config.ini"))
        throw LumoError(ErrorNumber::DatabaseError,
                        "The settings file " + appPath + "Config.ini cannot be written");
}

void DatabaseUpgrade::UpdateByConnection(const std::string& script) {
    WithTrail("UpdateByConnection", [&](Steps& at) {
        at(1);
        const std::vector<std::string> batches = ConnectionBatches(script);
        at(2);
        // Batches run in order, and a batch that throws stops the rest.
        for (const std::string& batch : batches) {
            Repaint();
            Session().Db().Execute(batch);
        }
    });
}

// Writes the script to a temporary .sql file in the application folder and runs the query tool on
// it. Returns the tool's merged output and its exit code.
QueryToolRun DatabaseUpgrade::UpdateByOSQL(const std::string& script, int updateID) {
    return WithTrail("UpdateByOSQL", [&](Steps& at) {
        const std::string appPath = Session().appPath;
        at(1);
        const std::string file = appPath + NewShortId(false) + ".sql";
        // Deletes the temporary file whenever the lambda ends, including by a throw; removal
        // errors are ignored.
        struct Remove {
            std::string path;
            ~Remove() {
                std::error_code ec;
                std::filesystem::remove(path, ec);
            }
        } removeAfter{file};
        at(2);
        // Saved without Unicode, with "*GO*" markers turned into GO as in ConnectionBatches.
        SaveFile(file, ReplaceAll(TrimBlanks(script), "*GO*", "GO"), /*unicode=*/false);
        at(3);
        // Gives the file up to 100 repaints to appear before going on.
        for (int i = 0; i < 100 && !FileExists(file); ++i) Repaint();
        at(4);
        // Refuses a connection string the tool cannot use.
        const QueryToolLogin login = QueryToolLogin::From(Session().connectionString);
        QStringList arguments;
        if (login.integrated) arguments << "-E";
        arguments << "-S" << QString::fromStdString(login.server) << "-d"
                  << QString::fromStdString(login.database);
        if (!login.integrated) arguments << "-U" << QString::fromStdString(login.user);
        arguments << "-i" << QString::fromStdString(file);
        QProcess tool;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The password goes to the tool through its environment, never on its command line.
        env.insert("OSQLPASSWORD",
                   QString::fromStdString(login.integrated ? std::string() : login.password));
        tool.setProcessEnvironment(env);
        // Error output is merged into standard output, so the log keeps both in their order.
        tool.setProcessChannelMode(QProcess::MergedChannels);
        const std::string program = QueryToolProgram(appPath);
        tool.start(QString::fromStdString(program), arguments);
        if (!tool.waitForStarted(30000))
            throw LumoError(ErrorNumber::DatabaseError,
                            "The query tool " + program +
                                " cannot be started: " + tool.errorString().toStdString());
        at(5);
        QueryToolRun run;
        // Seconds to milliseconds: a setting of 120 gives 120000 ms.
        const qint64 limit = static_cast<qint64>(settings_.queryToolTimeoutSeconds) * 1000;
        QElapsedTimer waited;
        waited.start();
        // Polls every 50 ms so output is drained and the view repainted while the tool runs.
        while (!tool.waitForFinished(50)) {
            run.output += tool.readAll().toStdString();
            Repaint();
            if (tool.state() == QProcess::NotRunning) break;
            // On timeout the tool is killed and given up to 5 s to end. Its last output is then
            // logged before the Timeout error is thrown.
            if (waited.elapsed() >= limit) {
                tool.kill();
                tool.waitForFinished(5000);
                run.output += tool.readAll().toStdString();
                AppendLog(
                    appPath, updateID, program, login, run.output,
                    "ended after " + std::to_string(settings_.queryToolTimeoutSeconds) + " s");
                throw LumoError(ErrorNumber::Timeout,
                                "The query tool did not finish script " + std::to_string(updateID) +
                                    " within " + std::to_string(settings_.queryToolTimeoutSeconds) +
                                    " seconds and was ended");
            }
        }
        run.output += tool.readAll().toStdString();
        // A crashed tool counts as exit code -1.
        run.exitCode = tool.exitStatus() == QProcess::NormalExit ? tool.exitCode() : -1;
        AppendLog(appPath, updateID, program, login, run.output,
                  "exit code " + std::to_string(run.exitCode));
        // Failures are collected rather than thrown, so Run goes on with the next script.
        if (run.exitCode != 0) failedToolScripts_.push_back(updateID);
        return run;
    });
}

}  // namespace LumoBusiness63
