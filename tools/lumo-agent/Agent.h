#pragma once

#include <string>
#include <vector>

#include "AgentSchedule.h"

namespace LumoAgent {

//! What one due job did.
struct JobRun {
    std::string job;
    bool succeeded = false;
    std::string message;  //!< the failure, or "" when every step succeeded
};

//! Runs, once, every enabled job of the emulated msdb of the server folder (<folder>/msdb.db)
//! that one of its enabled schedules makes due at now: its T-SQL steps in order on the embedded
//! engine (database "master" is the server itself), each step's outcome and the job's outcome
//! recorded in msdb's sysjobhistory and sysjobservers. A job is due when a scheduled run lies
//! after its last run (or, before the first, after the job was created) and at or before now.
//! A server folder without msdb runs nothing. Throws LumoError when msdb cannot be read.
std::vector<JobRun> RunDueJobs(const std::string& serverFolder, const DateTime& now);

}  // namespace LumoAgent
