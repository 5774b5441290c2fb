#include "ui/load_session.hpp"

void LoadSession() {}
