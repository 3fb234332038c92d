// The roll-over: the current pack is closed, and the next one of the ring takes its place.
//
// It runs on the thread that stores stories, which starts every save job and awaits each of them
// before it returns, whether it fails or not. The order of writes:
//
//   While searches still run (Save_Rollover)
//     the closing pack's header, marked PACK_BEING_SAVED
//     its story index and, to Main only, its feed and profile bitmaps and minute table: four jobs
//     its link table, the feed counts (Main only) and the cached texts
//   Behind the closed gate
//     the Backup's feed counts; the link table again, without the links that have expired
//     the conversions (Convert_All). Each table goes to its job as soon as it is final, and is
//       written while the next is converted. The jobs are awaited together at the end.
//     the global dictionary, to the file that an open does not read yet
//     the folder counts; then in each copy, Main's first, the new pack's header, the ring's
//       position, and the closed pack's header without the mark
//
// Opened for the service, each mark is on the disk before what follows it. Nothing is undone after
// a failure. Until the last write the mark stands, and an open that finds it takes the pack for
// empty. So a failure of the Backup's copy does not stop the roll-over: Main is brought to the end.
// The Backup disowns the pack that it lacks, and keeps it marked; if that is the pack that closed,
// it keeps its ring where it was too.
#pragma once

namespace karvelon {

// When the ring is full, the oldest pack is the one that is reused. After a failure of Main's no
// further story may be stored: the current pack's tables may be half converted. One of the
// Backup's fails nothing: the next pack is current on Main, and the Backup wants a copy of Main.
[[nodiscard]] int Rollover_Pack();

}  // namespace karvelon
