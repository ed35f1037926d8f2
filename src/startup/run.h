#pragma once
// The whole run: configuration, database, screens, drop file; returns the exit code.
int runTessary(int argc, char** argv);
