// No code: the library between lumivar_team_wait_step and lumivar_team_wait (TeamWait.c), which
// puts the latter three steps from the program.
