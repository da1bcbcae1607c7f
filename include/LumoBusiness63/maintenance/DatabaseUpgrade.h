#pragma once

#include <functional>
#include <string>
#include <vector>

#include "LumoBusiness63/maintenance/UpdatePackage.h"

namespace LumoBusiness63 {

namespace UpdateText {
inline constexpr const char* Caption = "数据库升级";
inline constexpr const char* Advice = "建议先备份数据库,然后再进行升级!";
inline constexpr const char* Confirm = "确认升级数据库吗?";
inline constexpr const char* Warning = "警告";
inline constexpr const char* PackageMissing =
    "升级信息文件UpDateDB.MDB不存在,请检查后再升级数据库!";
inline constexpr const char* PackageMissingTitle = "文件丢失";
inline constexpr const char* Building = "构造信息...";
inline constexpr const char* Reading = "正在读取升级信息...";
inline constexpr const char* Upgrading = "正在升级数据库...";
inline constexpr const char* Updating = "正在更新...";
inline constexpr const char* Succeeded = "更新成功!";
inline constexpr const char* Failed = "数据库升级失败!";
inline constexpr const char* ConnectionError = "数据库连接错误";
//! The package file in the application folder.
inline constexpr const char* PackageFile = "UpdateDB.MDB";
//! The log of the query tool's output, in the application folder.
inline constexpr const char* LogFile = "UpdateDB.log";
}  // namespace UpdateText

//! Error number of GetCommandLine when the connection string lacks what the query tool needs.
inline constexpr int ConnectionValuesMissing = -100;

//! What the query tool needs from a connection string, read as the upgrade reads it: the
//! string is split at ";" and each piece tested, case-sensitively and in this order, for
//! "Data Source", "Initial Catalog", "User ID", "PassWord"; the value is the piece without its
//! prefix (any case), trimmed. "Integrated Security=SSPI" anywhere selects Windows
//! authentication. Throws LumoError -100 "数据库连接错误" (source "GetCommandLine") when server
//! or database, or without integrated security the user, is missing.
struct QueryToolLogin {
    std::string server;
    std::string database;
    std::string user;
    std::string password;
    bool integrated = false;
    static QueryToolLogin From(const std::string& connectionString);
};

//! The query tool's command line of the upgrade, for callers that show or log it (the password
//! in it as given; the tool itself is started without it, see UpdateByOSQL).
std::string GetCommandLine(const std::string& connectionString, const std::string& appPath,
                           const std::string& scriptFilePath);

//! The commands a script is run as over the connection: "GO" CR LF is appended, every "*GO*"
//! becomes "GO", the text is cut at each "GO" followed by CR LF (any case, also at the end of a
//! longer word), and pieces that are blank are left out. Pieces are not trimmed.
std::vector<std::string> ConnectionBatches(const std::string& script);

//! The upgrade's settings, read from section "Update" of the library's "Qorm.ini":
//! "PackagePassword" (default "kq80467kq") and "QueryToolTimeout" in seconds (default 1800).
struct UpgradeSettings {
    std::string packagePassword = "kq80467kq";
    int queryToolTimeoutSeconds = 1800;
    static UpgradeSettings Read();
};

//! The package's connection string of the original platform (for ODBC hosts and logs).
std::string PackageConnectionString(const std::string& appPath, const std::string& password);

//! What the query tool did with one script.
struct QueryToolRun {
    int exitCode = 0;
    std::string output;
};

//! The upgrade of the update window, without messages: reads the level from UpDateLog and the
//! pending scripts from the package, runs them in one transaction of the session connection
//! (the query-tool rows through the tool), records the level, adds the size columns, runs the
//! remembered "OSQL-UpdateParaLen" script after the commit and clears "MustUpdateDatabase" in
//! "Config.ini". The view's callbacks show the progress.
class DatabaseUpgrade {
  public:
    struct View {
        std::function<void(const std::string&)> message;  //!< the progress text
        std::function<void(int maximum)> startProgress;   //!< bar shown at 0 of maximum
        std::function<void()> stepProgress;               //!< bar advanced by 1
        std::function<void()> repaint;                    //!< let the window repaint
    };

    explicit DatabaseUpgrade(View view = {}, UpgradeSettings settings = UpgradeSettings::Read());

    //! The path of the package: the application folder + "UpdateDB.MDB" (any case).
    static std::string PackagePath();
    //! The level reached: the largest UpDateID of UpDateLog, 0 without one.
    static int Level();

    //! Runs the upgrade. A failure before the commit rolls everything back (except what the query
    //! tool has run) and leaves "MustUpdateDatabase" as it was; it reaches the caller.
    void Run();
    //! The number of the last script applied (0 before the first).
    int LastApplied() const { return lastApplied_; }
    //! The numbers of the scripts the query tool ended with an error, in order.
    const std::vector<int>& FailedToolScripts() const { return failedToolScripts_; }

    //! Runs one script through the query tool (a file of its own in the application folder,
    //! deleted afterwards), the password in the tool's environment (OSQLPASSWORD). The tool's
    //! output is appended to "UpdateDB.log". Waiting longer than the time-out ends the tool and
    //! throws LumoError. Failures leave with " --> UpdateByOSQL".
    QueryToolRun UpdateByOSQL(const std::string& script, int updateID);
    //! Runs the script batch by batch over the session connection. Failures leave with
    //! " --> UpdateByConnection".
    void UpdateByConnection(const std::string& script);

  private:
    void Message(const std::string& text) const;
    void Repaint() const;

    View view_;
    UpgradeSettings settings_;
    int lastApplied_ = 0;
    std::vector<int> failedToolScripts_;
};

//! The final message of a successful upgrade: "更新成功!", and when the query tool ended scripts
//! with an error, which ones and where their output is kept.
std::string UpgradeSucceededText(const std::vector<int>& failedToolScripts,
                                 const std::string& appPath);

//! The program that runs query-tool scripts: "osql" (or "osql.exe") in the application folder,
//! else $LUMO_OSQL, else "osql" beside the running program, else "osql" on the PATH.
std::string QueryToolProgram(const std::string& appPath);

}  // namespace LumoBusiness63
