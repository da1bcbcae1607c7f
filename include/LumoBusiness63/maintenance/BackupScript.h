#pragma once

#include <array>
#include <string>
#include <vector>

#include "LumoBusiness63/data/Value.h"

namespace LumoBusiness63 {

//! The name of the backup sets and of the job the scheduled backup creates.
inline constexpr const char* BackupJobName = "Backup by CorvaneSoft";

//! What the backup window's controls hold, as plain values.
struct BackupOptions {
    std::string fileName;    //!< TxtFileName: the backup file as the server sees it
    bool scheduled = false;  //!< OptBackup(1) "定时备份" rather than OptBackup(0) "立即备份"
    int backupType = 0;  //!< CmbBackupType: 0 "每天", 1 "每周", 2 "每月"; any other: no selection
    DateTime startTime;              //!< DTPStartTime: only the time of day counts
    std::string daily = "1";         //!< TxtDaily
    std::string weekly = "1";        //!< TxtWeekly
    std::array<bool, 7> weekDays{};  //!< ChkWeek(0) "星期一" ... ChkWeek(6) "星期日"
    int monthMode = 0;               //!< OptMonth: 0 on day d, 1 on the k-th weekday
    std::string months1 = "1";
    std::string daySN = "1";
    std::string months2 = "1";
    int weekSN = 0;               //!< CmbWeekSN: "第一个" ... "最后一个"
    int week = 1;                 //!< CmbWeek: 0 "星期一" ... 6 "星期日"
    DateTime startDate;           //!< DTPDate(0)
    DateTime endDate;             //!< DTPDate(1)
    bool endDateEnabled = false;  //!< ChkEndDate

    //! The defaults of a window that has read nothing yet: start time now, dates today.
    static BackupOptions Defaults(const DateTime& now);
};

namespace BackupText {
inline constexpr const char* Caption = "数据库备份";
inline constexpr const char* NoFileName = "请选择备份的文件名!";
inline constexpr const char* Succeeded = "备份成功!";
inline constexpr const char* BadFileName = "备份文件名不正确，请重新设置！";
inline constexpr const char* Failed = "备份失败,请重新备份!";
inline constexpr const char* LoadFailed = "程序错误,请重试!";
inline constexpr const char* ErrorTitle = "错误";
inline constexpr const char* InfoTitle = "提示";
}  // namespace BackupText

//! The fixed lists of the window, in list order.
const std::vector<std::string>& BackupTypeItems();
const std::vector<std::string>& WeekSNItems();
//! The schedule value of each CmbWeekSN entry: 1, 2, 4, 8, 16.
const std::vector<int>& WeekSNValues();
const std::vector<std::string>& WeekDayItems();
//! The weekly bit of each weekday box: 2, 4, 8, 16, 32, 64, 1.
const std::vector<int>& WeekDayValues();

//! The day of the monthly relative schedule (freq_interval of freq_type 32) for a CmbWeek index:
//! the Agent counts Sunday 1 to Saturday 7, so "星期一" (0) gives 2 and "星期日" (6) gives 1.
int RelativeWeekDay(int weekIndex);

//! The backup statement. direct: to be run as it is; otherwise to stand inside the N'...'
//! literal of the job script, its own quotes doubled. The catalog is bracketed with "]"
//! doubled and the file name (trimmed) has its quotes doubled, once more in the nested copy.
std::string GetBackupScript(const std::string& catalog, const std::string& fileName, bool direct);

//! The ten schedule parameter texts of the job, in the order the script lists them:
//! frequency type, start date, start time, interval, sub-day type, sub-day interval, relative
//! interval, recurrence factor, end date, end time. Empty when no frequency type is selected.
std::vector<std::string> ScheduleParameters(const BackupOptions& options);

//! The script that creates the procedure BackupData (lines ending in CR LF), or "" when no
//! frequency type is selected.
std::string BackupJobScript(const BackupOptions& options, const std::string& catalog,
                            const std::string& operatorNo);

//! The four commands of the scheduled backup; the last one ("BackupData") is a stored-procedure
//! call. Empty when no frequency type is selected.
std::vector<std::string> WriteScriptCommands(const BackupOptions& options,
                                             const std::string& catalog,
                                             const std::string& operatorNo);

//! Runs the scheduled backup's commands on the session connection (inside the caller's
//! transaction). Failures leave with " --> WriteScript".
void WriteScript(const BackupOptions& options, const std::string& catalog);

//! Writes every option into section "Backup" of the settings file. Failures leave with
//! " --> SaveOption".
void SaveOption(const BackupOptions& options, const std::string& settingsFile);

//! Sets the defaults, then applies the stored options of the settings file in order, each under
//! its condition. A stored value that cannot be converted ends the loading with an error
//! (" --> LoadOption") and leaves in options what was applied before it; an "EndDate" that is no
//! date sets the start date to today and ends the loading without an error.
void LoadOption(BackupOptions& options, const std::string& settingsFile, const DateTime& now);

//! The catalog to back up: registry value "Catalog" of HKLM "Software\QORM\CNString".
std::string BackupCatalog();

//! The backup of the OK button, without messages: saves the options (even when the backup then
//! fails), then either runs the direct backup statement outside any transaction (command
//! time-out 3000 s, the server refuses BACKUP inside one) or, for a scheduled backup, runs
//! WriteScript inside a transaction of the session connection. Errors reach the caller.
void RunBackup(const BackupOptions& options, const std::string& catalog,
               const std::string& settingsFile);

}  // namespace LumoBusiness63
