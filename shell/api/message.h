// The message records the host passes to PluginMain, and the caller and selector strings.
//
// PluginMain(caller, selector, message) is the one entry point of a plug-in. It runs on
// the host's user-interface thread and may be re-entered while a modal dialog is open.
#pragma once

#include "types.h"

struct QvBasicSuite;

// Fields common to every message.
typedef struct QvMessageData {
    uint32_t check;                    // the host's marker; not used by plug-ins
    QvPluginRef self;                  // identifies the plug-in in host calls
    void* globals;                     // kept by the host for the plug-in across unload/reload
    const struct QvBasicSuite* basic;  // acquire, release and compare strings
} QvMessageData;

// "AI Filter" messages.
typedef struct QvFilterMessage {
    QvMessageData d;
    QvFilterHandle filter;   // the filter the message is about
    QvMemHandle parameters;  // the filter's parameter block; owned by the host, null at first
} QvFilterMessage;

typedef QvErr(QV_API* QvPluginMainProc)(const char* caller, const char* selector, void* message);

#define kQvSPAccessCaller "SP Access"
#define kQvSPUnloadSelector "Unload"
#define kQvSPReloadSelector "Reload"
#define kQvSPInterfaceCaller "SP Interface"
#define kQvSPStartupSelector "Startup"
#define kQvSPAboutSelector "About"
#define kQvSPShutdownSelector "Shutdown"
#define kQvMenuCaller "AI Menu"
#define kQvGoSelector "AI Go"
#define kQvUpdateSelector "AI Update"
#define kQvFilterCaller "AI Filter"
#define kQvGetParametersSelector "AI Get Parameters"
