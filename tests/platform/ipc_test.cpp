/*
 * Checks memory blocks, semaphores and pipes by the codes they return and by what a second
 * process, thread or client sees of them. The named pipe is reached from outside through a plain
 * Unix socket in the sandbox. Pipe and event meet in the last test, where a byte that arrives on
 * the pipe posts the event that a muxwait watches.
 */
#include <gmock/gmock.h>
#include <sys/socket.h>
#include <sys/un.h>

#include <thread>

#include "platform/host/ipc/blocks.h"
#include "platform/host/ipc/semaphores.h"
#include "platform/outcome.h"

namespace karvelon::test {
namespace {

TEST(Blocks, AHandleLeadsToItsMemoryUntilItIsFreed) {
  const Sandbox box;
  Block_Handle block = 7;
  // A kind that does not exist is refused with the handle left at 7, whereas a name that is not
  // found sets it to NO_BLOCK.
  EXPECT_EQ(Alloc_Seg(16, block, Seg_Kind{3}), 87);
  EXPECT_EQ(block, 7);
  EXPECT_EQ(Get_Named_Seg("\\SHAREMEM\\ABSENT", block), 2);
  EXPECT_EQ(block, NO_BLOCK);

  for (const Seg_Kind kind : {Seg_Kind::Private, Seg_Kind::Gettable}) {
    ASSERT_EQ(Alloc_Seg(65535, block, kind), 0);
    const Bytes bytes = Block_Bytes(block);
    // The write happens in another process, so it shows here for a Gettable block, whose memory is
    // shared, but not for a Private one, where that process changes its own copy.
    In_Own_Process([&] { bytes.back() = 1; });
    EXPECT_EQ(bytes.back(), kind == Seg_Kind::Private ? 0 : 1);
    EXPECT_EQ(Block_At(bytes.data()), block);
    u32 size = 0;
    EXPECT_EQ(Check_Seg(block, size), 0);
    EXPECT_EQ(size, 65535U);
    EXPECT_EQ(Free_Seg(block), 0);
    EXPECT_EQ(Check_Seg(block, size), 487);
  }
}

TEST(Semaphores, AMutexIsRecursiveAndReleasedOnlyByItsOwner) {
  const Sem_Handle mutex = Create_Mutex_Sem(true);
  EXPECT_TRUE(Request_Mutex_Sem(mutex));
  std::thread([&] { EXPECT_FALSE(Release_Mutex_Sem(mutex)); }).join();
  EXPECT_FALSE(Post_Event_Sem(mutex));

  int guarded = 0;
  // The mutex is held twice by now, through its creation and the request, so a single release must
  // not let the waiter in. As guarded is set between the two releases, a waiter that came in too
  // early could read 0.
  const std::jthread waiter([&] {
    EXPECT_TRUE(Request_Mutex_Sem(mutex));
    EXPECT_EQ(guarded, 1);
    EXPECT_TRUE(Release_Mutex_Sem(mutex));
  });
  EXPECT_TRUE(Release_Mutex_Sem(mutex));
  guarded = 1;
  EXPECT_TRUE(Release_Mutex_Sem(mutex));
  EXPECT_FALSE(Release_Mutex_Sem(mutex));
}

TEST(Semaphores, AWaitEndsWithTheEventThatIsPosted) {
  Sem_Handle first = NO_SEM;
  EXPECT_EQ(Create_Event_Semaphore(Event_Kind{2}, first, ""), 87);
  ASSERT_EQ(Create_Event_Semaphore(Event_Kind::Unnamed, first, ""), 0);
  // A new event starts out posted, so this post changes nothing and returns false; the first reset
  // then succeeds and the second finds nothing left to reset.
  EXPECT_FALSE(Post_Event_Sem(first));
  EXPECT_TRUE(Reset_Event_Sem(first));
  EXPECT_FALSE(Reset_Event_Sem(first));

  const Sem_Handle second = Create_Event_Sem(false);
  // The wait reports a u16, so of 0x12345 only the low half, 0x2345, comes back.
  const std::vector<Muxwait_Entry> entries{{first, 1}, {second, 0x12345}};
  u16 value = 0;
  EXPECT_EQ(Wait_Muxwait(value, entries, 0), 640);
  const std::jthread poster([&] { EXPECT_EQ(Post_Event_Semaphore2(second), 0); });
  EXPECT_EQ(Wait_Muxwait(value, entries, WAIT_FOR_EVER), 0);
  EXPECT_EQ(value, 0x2345);
}

TEST(Semaphores, ANameIsUsedOnce) {
  const Sandbox box;
  const auto create = [] {
    EXPECT_NE(Create_Event_Sem(false, "one"), NO_SEM);
    EXPECT_EQ(Create_Event_Sem(false, "one"), NO_SEM);
    // Events and mutexes share one set of names.
    EXPECT_EQ(Create_Mutex_Sem(false, "one"), NO_SEM);
  };
  EXPECT_EQ(Outcome_Of(create),
            Outcome(0, "Cannot CreateEventSem(one),rc=285!\nCannot CreateMutexSem(one),rc=285!\n"));
}

TEST(Pipes, BytesComeOutAsTheyWentIn) {
  int out = -1;
  int in = -1;
  ASSERT_EQ(Create_Pipe(out, in, 512), 0);
  char byte = 0;
  EXPECT_TRUE(::write(in, "x", 1) == 1 && ::read(out, &byte, 1) == 1 && byte == 'x');
}

TEST(Pipes, ANamedPipeServesOneClientAfterAnother) {
  const Sandbox box;
  Npipe pipe;
  ASSERT_EQ(Create_Npipe("\\PIPE\\NEWS", pipe, Pipe_Mode::Byte_Stream), 0);
  const Sem_Handle event = Create_Event_Sem(false);
  ASSERT_EQ(Set_Npipe_Sem(pipe, event, 9), 0);
  const std::vector<Muxwait_Entry> entries{{event, 5}};

  for (const char sent : {'a', 'b'}) {
    const sockaddr_un address{AF_UNIX, "shm/NEWS"};
    const int client = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_EQ(::connect(client, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(Connect_Npipe(pipe), 0);
    u16 value = 0;
    // A connection alone does not post the event. In the second round this also shows that the
    // first client's byte no longer counts.
    EXPECT_EQ(Wait_Muxwait(value, entries, 0), 640);

    ASSERT_EQ(::write(client, &sent, 1), 1);
    EXPECT_EQ(Wait_Muxwait(value, entries, WAIT_FOR_EVER), 0);
    std::vector<u16> keys;
    EXPECT_EQ(Query_Npipe_Sem_State(event, keys), 0);
    EXPECT_THAT(keys, testing::ElementsAre(9));
    char byte = 0;
    EXPECT_TRUE(::read(pipe.handle, &byte, 1) == 1 && byte == sent);

    EXPECT_EQ(Disconnect_Npipe(pipe), 0);
    // A read of 0 bytes is the end of the stream: disconnecting has closed the server's end, while
    // the pipe itself can take the next client.
    EXPECT_EQ(::read(client, &byte, 1), 0);
    ::close(client);
  }
}

}  // namespace
}  // namespace karvelon::test
