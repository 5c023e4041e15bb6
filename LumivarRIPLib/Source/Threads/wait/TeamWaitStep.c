// No code: the library a program lists to reach lumivar_team_wait (TeamWait.c) two steps below
// it; it needs the GNU OpenMP runtime itself, which keeps that runtime nearer the program.
