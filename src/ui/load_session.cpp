#include "ui/load_session.hpp"

#include "session/session_load.hpp"

void LoadSession() { LoadSessionFiles(); }
