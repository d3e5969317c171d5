// The run's options: one flag per option letter of the command line in force.
// Filled once at start-up by the option parser, read-only afterwards.
#pragma once

namespace horvil {

struct RunOptions {
    bool threeMinuteDelay = false;     // 3
    bool disketteRun = false;          // A
    bool restartRun = false;           // B
    bool fixedDiskRun = false;         // C
    bool dumbMode = false;             // D
    bool networkReboot = false;        // E
    bool forceCommandLine = false;     // F
    bool getFromNetwork = false;       // G
    bool helpOnly = false;             // H
    bool invisibleMode = false;        // I (recorded only)
    bool justData = false;             // J
    bool cleanUpMode = false;          // K
    bool logAll = false;               // L
    bool mappedDrive = false;          // M
    bool noRebootTest = false;         // N
    bool overrideWindows = false;      // O
    bool personalUse = false;          // P
    bool quickMode = false;            // Q
    bool silentMode = false;           // S
    bool tempDirectory = false;        // T
    bool userReboots = false;          // U
    bool viewSavedReports = false;     // V (recorded only)
    bool waitEveryMessage = false;     // W
    bool extraReboot = false;          // X
    bool specialInstructions = false;  // Y
    bool zoomMode = false;             // Z

    friend bool operator==(const RunOptions&, const RunOptions&) = default;
};

}  // namespace horvil
