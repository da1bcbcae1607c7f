#pragma once

#include <optional>

#include "LumoBusiness63/data/Value.h"

namespace LumoAgent {

using LumoBusiness63::DateTime;

//! One schedule of a job as msdb keeps it (the values of sp_add_jobschedule).
struct JobSchedule {
    int freqType = 0;  //!< 1 once, 4 daily, 8 weekly, 16 monthly, 32 monthly relative
    int freqInterval =
        0;  //!< days; weekday bits (Sunday 1 ... Saturday 64); day of month; day kind
    int freqRelativeInterval = 0;  //!< 1 first, 2 second, 4 third, 8 fourth, 16 last
    int freqRecurrenceFactor = 0;  //!< every n weeks or months (0 counts as 1)
    int activeStartDate = 0;       //!< YYYYMMDD
    int activeStartTime = 0;       //!< HHMMSS, the time of day of every run
    int activeEndDate = 99991231;
    int activeEndTime = 235959;
};

//! YYYYMMDD and HHMMSS as a date and time; nothing when they form none.
std::optional<DateTime> FromAgentDate(int yyyymmdd, int hhmmss = 0);

//! True when the schedule runs on that day (its time of day aside).
bool OccursOn(const JobSchedule& schedule, const DateTime& day);

//! The latest time at or before now at which the schedule runs, within its active dates and
//! times; nothing when it has not run yet or never runs.
std::optional<DateTime> LatestOccurrence(const JobSchedule& schedule, const DateTime& now);

//! True when the schedule has a run at or before now that comes after lastHandled (the start of
//! the job's last run, or the job's creation when it never ran).
bool IsDue(const JobSchedule& schedule, const DateTime& now,
           const std::optional<DateTime>& lastHandled);

}  // namespace LumoAgent
