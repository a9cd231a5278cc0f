// The station interface's C functions, over the simulated station.
#include "SimulatedStation.h"

using movira::SimulatedStation;

extern "C" {

// The array's size is fixed by the count, not by the list. If the count grows without a new name
// here, the code still compiles and the last entries are null pointers.
const char *const MoviraConfigParamConsts[MOVIRA_CONFIG_PARAM_COUNT] = {
    "DisplayLine1",
    "DisplayLine2",
    "WelcomeMessage",
    "Frequency",
};

// The list goes back through movira_station_enumerate_free, not through the caller's own free or
// delete.
movira_station_list *movira_station_enumerate(void)
{
    return SimulatedStation::instance().enumerate();
}

void movira_station_enumerate_free(movira_station_list *list)
{
    SimulatedStation::instance().enumerateFree(list);
}

// The handler is called on the station's delivery thread, not on the caller's, with user_data
// passed along. Both must stay usable until the station is closed.
movira_status movira_station_open(
    movira_event_handler handler, void *user_data, MoviraStationHandle_ **handle, movira_station_id id)
{
    return SimulatedStation::instance().open(handler, user_data, handle, id);
}

// May be called from inside the event handler. The opening is shared with its delivery thread,
// which can then finish after the close.
movira_status movira_station_close(MoviraStationHandle_ *station)
{
    return SimulatedStation::instance().close(station);
}

bool movira_station_is_connected(MoviraStationHandle_ *station)
{
    return SimulatedStation::instance().isConnected(station);
}

movira_status movira_station_fw_rev_get(MoviraStationHandle_ *station, movira_fw_rev *rev)
{
    return SimulatedStation::instance().firmware(station, rev);
}

movira_status movira_station_check_frequency(MoviraStationHandle_ *station, uint16_t value)
{
    return SimulatedStation::instance().checkFrequency(station, value);
}

int movira_state_get(MoviraStationHandle_ *station)
{
    return SimulatedStation::instance().state(station);
}

movira_status movira_state_enter_login(MoviraStationHandle_ *station, const movira_remote_id *remote)
{
    return SimulatedStation::instance().enterLogin(station, remote);
}

movira_status movira_state_exit_login(MoviraStationHandle_ *station)
{
    return SimulatedStation::instance().exitLogin(station);
}

// Voting begins from idle or login, and leaving it returns to whichever of the two it came from.
// Quizzing follows the same rule.
movira_status movira_state_enter_voting(MoviraStationHandle_ *station, MoviraVotingModeEnum mode)
{
    return SimulatedStation::instance().enterVoting(station, mode);
}

// The four numbers are part of the interface's signature, but the simulation takes no notice of
// them, so a test can't check them through the station.
movira_status movira_state_exit_voting(MoviraStationHandle_ *station, uint32_t, uint32_t, uint32_t, uint32_t)
{
    return SimulatedStation::instance().exitVoting(station);
}

// The unnamed number is dropped like those of exit voting; only the mode and the question count
// reach the station.
movira_status movira_state_enter_quizzing(
    MoviraStationHandle_ *station, MoviraQuizzingModeEnum mode, uint32_t, uint16_t question_count)
{
    return SimulatedStation::instance().enterQuizzing(station, mode, question_count);
}

movira_status movira_state_exit_quizzing(MoviraStationHandle_ *station)
{
    return SimulatedStation::instance().exitQuizzing(station);
}

movira_status movira_config_set(
    MoviraStationHandle_ *station, const MoviraConfigParam *params, uint32_t count)
{
    return SimulatedStation::instance().configSet(station, params, count);
}

// Unlike in movira_config_set, params is not const: the caller's own array is handed over to take
// the values.
movira_status movira_config_get(MoviraStationHandle_ *station, MoviraConfigParam *params, uint32_t count)
{
    return SimulatedStation::instance().configGet(station, params, count);
}

} // extern "C"
