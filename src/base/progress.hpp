// Console progress line, clocks and time stamps.
#pragma once

// Every routine may announce its name on entry; it costs nothing.
inline void HandleEventInfoWhere(const char*) {}
