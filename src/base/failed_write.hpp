// The name of the file whose write failed (recovery code 3), kept for the
// message of the recovery point ("FAIL TO PRINT ON FILE !!!" and the name).
// SafeFileWriter notes it when it raises code 3; the recovery point takes it.
#pragma once

#include <string>

void NoteFailedWrite(const std::string& file);
// The name noted since the last take ("" for none); the note is cleared.
std::string TakeFailedWrite();
