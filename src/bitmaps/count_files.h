// The count files and "prfinfo.dat". Once the database is open the tables in memory are the master,
// and these writers bring the files and their mirrors level with them. They do not lock the tables:
// call them while no other thread changes a count.
#pragma once

#include "storage/files/transfer.h"

namespace karvelon {

// The times at which the profiles last changed hands.
[[nodiscard]] int Fread_Prfinfo();
[[nodiscard]] int Fwrite_Prfinfo();

// One user's table of alerts, and of folders.
[[nodiscard]] int Fwrite_Aprfknt(u16 user);
[[nodiscard]] int Fwrite_User_Fldknt(u16 user);

// The users' part of "srcbms.knt".
[[nodiscard]] int Fwrite_User_Srcknt();

// All of "fldbms.knt", to both databases: Both_Unlocked leaves out the file's mutex.
[[nodiscard]] int Fwrite_Kntfbms(Copies copies);

// All of "srcbms.knt", and all of "prfbms.knt", to both databases under the file's mutex.
[[nodiscard]] int Fwrite_Kntsbms();
[[nodiscard]] int Fwrite_Kntpbms();

}  // namespace karvelon
