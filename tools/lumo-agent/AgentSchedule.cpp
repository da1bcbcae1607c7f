/*
 * Works out when an msdb job schedule runs, using its freq_type codes: once, daily, weekly,
 * monthly on a day, and monthly on a relative day. OccursOn tests a single day against the
 * schedule's active start date. LatestOccurrence walks back from now's date one day at a time, up
 * to LookBackDays. For each day on which the schedule occurs it takes the start time of day and
 * returns the first run inside the active window. IsDue compares that run with the last run
 * handled.
 */
#include "AgentSchedule.h"

#include <vector>

namespace LumoAgent {

namespace {

// The longest look back: a monthly schedule every 99 months.
constexpr int LookBackDays = 99 * 31 + 31;

// Division rounded toward minus infinity, where C++ truncates toward zero. FloorDiv(-1, 7) gives 0
// - 1 = -1.
long long FloorDiv(long long a, long long b) {
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}

// 0 for Sunday ... 6 for Saturday.
int WeekDay(const DateTime& day) {
    // Day number 0 gives n = 4, which is Thursday. FloorDiv keeps the result within 0 to 6 for
    // days before 1970 as well.
    const long long n = day.DayNumber() + 4;  // 1970-01-01 was a Thursday
    return static_cast<int>(n - FloorDiv(n, 7) * 7);
}

// Counts the days between the first of this month and the first of the next; December's next month
// is January of the following year.
int DaysInMonth(int year, int month) {
    const DateTime first = DateTime::FromParts(year, month, 1);
    const DateTime next =
        month == 12 ? DateTime::FromParts(year + 1, 1, 1) : DateTime::FromParts(year, month + 1, 1);
    return static_cast<int>(next.DayNumber() - first.DayNumber());
}

// A recurrence factor of 0 or less counts as every week or month.
int Factor(const JobSchedule& s) {
    return s.freqRecurrenceFactor > 0 ? s.freqRecurrenceFactor : 1;
}

// Counts whole calendar months from the start month, ignoring the day. With a factor of 3, the
// start month and every third month after it count.
bool MonthCounts(const JobSchedule& s, const DateTime& start, const DateTime& day) {
    const int months = (day.Year() * 12 + day.Month()) - (start.Year() * 12 + start.Month());
    return months >= 0 && months % Factor(s) == 0;
}

// Whether the day is of the kind freq_interval names for a relative monthly schedule.
bool OfKind(int kind, const DateTime& day) {
    const int w = WeekDay(day);
    if (kind >= 1 && kind <= 7) return w == kind - 1;
    if (kind == 8) return true;
    if (kind == 9) return w >= 1 && w <= 5;
    if (kind == 10) return w == 0 || w == 6;
    return false;
}

// Lists the days of this month that are of the schedule's kind and picks one by position. With
// kind 9 and relative interval 16, the last weekday of the month is picked. Any other relative
// interval never runs.
bool RelativeDay(const JobSchedule& s, const DateTime& day) {
    if (!OfKind(s.freqInterval, day)) return false;
    std::vector<int> days;
    for (int d = 1; d <= DaysInMonth(day.Year(), day.Month()); ++d)
        if (OfKind(s.freqInterval, DateTime::FromParts(day.Year(), day.Month(), d)))
            days.push_back(d);
    int index = -1;
    switch (s.freqRelativeInterval) {
        case 1:
            index = 0;
            break;
        case 2:
            index = 1;
            break;
        case 4:
            index = 2;
            break;
        case 8:
            index = 3;
            break;
        case 16:
            index = static_cast<int>(days.size()) - 1;
            break;
        default:
            return false;
    }
    return index >= 0 && index < static_cast<int>(days.size()) &&
           days[static_cast<std::size_t>(index)] == day.Day();
}

}  // namespace

// Splits the digits, so 90530 gives 9, 5 and 30. Parts that FromParts rejects by throwing give
// nothing.
std::optional<DateTime> FromAgentDate(int yyyymmdd, int hhmmss) {
    const int year = yyyymmdd / 10000, month = yyyymmdd / 100 % 100, day = yyyymmdd % 100;
    const int hour = hhmmss / 10000, minute = hhmmss / 100 % 100, second = hhmmss % 100;
    try {
        return DateTime::FromParts(year, month, day, hour, minute, second);
    } catch (...) {
        return std::nullopt;
    }
}

bool OccursOn(const JobSchedule& s, const DateTime& day) {
    // Only the start date counts here, at midnight, so comparisons are by day number.
    const auto start = FromAgentDate(s.activeStartDate);
    if (!start || day.DayNumber() < start->DayNumber()) return false;
    const long long days = day.DayNumber() - start->DayNumber();
    switch (s.freqType) {
        case 1:
            return days == 0;
        case 4:
            // Runs every freqInterval days from the start date; an interval of 0 or less never
            // runs.
            return s.freqInterval > 0 && days % s.freqInterval == 0;
        case 8: {
            if ((s.freqInterval & (1 << WeekDay(day))) == 0) return false;
            // Counts whole weeks between the Sundays that begin both weeks. For a Wednesday start
            // and the Monday five days later, those Sundays lie 7 days apart, giving 1 week; with
            // a factor of 2 that Monday does not run.
            const long long weeks = FloorDiv(
                day.DayNumber() - WeekDay(day) - (start->DayNumber() - WeekDay(*start)), 7);
            return weeks % Factor(s) == 0;
        }
        case 16: {
            if (!MonthCounts(s, *start, day) || s.freqInterval < 1) return false;
            // A day past the month's end runs on its last day.
            const int last = DaysInMonth(day.Year(), day.Month());
            // A freqInterval of 31 in a 30-day month runs on the 30th.
            return day.Day() == (s.freqInterval < last ? s.freqInterval : last);
        }
        case 32:
            return MonthCounts(s, *start, day) && RelativeDay(s, day);
        default:
            return false;
    }
}

std::optional<DateTime> LatestOccurrence(const JobSchedule& s, const DateTime& now) {
    const auto start = FromAgentDate(s.activeStartDate, s.activeStartTime);
    // An end that forms no date leaves the schedule without an end limit.
    const auto end = FromAgentDate(s.activeEndDate, s.activeEndTime);
    if (!start) return std::nullopt;
    const int hour = s.activeStartTime / 10000, minute = s.activeStartTime / 100 % 100,
              second = s.activeStartTime % 100;
    const DateTime today = now.DatePart();
    for (int back = 0; back <= LookBackDays; ++back) {
        const DateTime day =
            DateTime::FromUnixMilliseconds(today.UnixMilliseconds() - back * 86400000LL);
        // Days before the start date cannot occur, so the walk stops there.
        if (day.DayNumber() < start->DayNumber()) break;
        if (!OccursOn(s, day)) continue;
        const DateTime run =
            DateTime::FromParts(day.Year(), day.Month(), day.Day(), hour, minute, second);
        // A run later today than now is skipped, and so is one before the active start.
        if (run > now || run < *start) continue;
        if (end && run > *end) continue;
        return run;
    }
    return std::nullopt;
}

bool IsDue(const JobSchedule& s, const DateTime& now, const std::optional<DateTime>& lastHandled) {
    const auto run = LatestOccurrence(s, now);
    // The comparison is strict, so a run at exactly the last handled time is not due again.
    return run && (!lastHandled || *run > *lastHandled);
}

}  // namespace LumoAgent
