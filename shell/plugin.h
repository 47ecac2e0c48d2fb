// The plug-in's entry point and the handlers it dispatches to.
#pragma once

#include "api/host_api.h"

#if defined(_WIN32)
#define QV_EXPORT __declspec(dllexport)
#else
#define QV_EXPORT __attribute__((visibility("default")))
#endif

// The one exported function: decodes the message, holds the suite table around the
// handler, reports a failure and returns the handler's result code.
extern "C" QV_EXPORT QvErr QV_API PluginMain(const char* caller, const char* selector,
                                             void* message);

// Life cycle. Each takes the message record of its selector.
QvErr startupPlugin(QvMessageData* message);
QvErr shutdownPlugin(QvMessageData* message);
QvErr unloadPlugin(QvMessageData* message);
QvErr reloadPlugin(QvMessageData* message);

// Filter registration (start-up) and the parameter-block cycle.
QvErr registerFilter(QvMessageData* message);
QvErr getFilterParameters(QvFilterMessage* message);
QvErr goFilter(QvFilterMessage* message);
