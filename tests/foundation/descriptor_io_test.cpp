// Whole-run descriptor reads and writes: short transfers are continued,
// interrupted calls retried, an end of file is not an error, a full device is.
#include "foundation/descriptor_io.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <string>
#include <thread>

namespace tsl {
namespace {

void Ignore(int) {}

TEST(DescriptorIoTest, APipeDeliversEverythingAcrossShortAndInterruptedTransfers)
{
    // A handler without SA_RESTART makes blocked reads and writes fail with
    // EINTR, which the helpers must retry.
    struct sigaction action = {};
    action.sa_handler = Ignore;
    sigemptyset(&action.sa_mask);
    struct sigaction previous;
    ASSERT_EQ(sigaction(SIGUSR1, &action, &previous), 0);

    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const std::string text(1 << 20, 'q');
    std::string received(text.size() + 10, '\0');
    io::Transfer read_result;
    std::atomic<bool> reading{true};
    pthread_t self = pthread_self();
    std::thread reader([&] {
        read_result = io::ReadAll(fds[0], received.data(), received.size());
        reading = false;
    });
    std::thread interrupter([&] {
        while (reading) {
            pthread_kill(reader.native_handle(), SIGUSR1);
            pthread_kill(self, SIGUSR1);
            usleep(200);
        }
    });
    io::Transfer written = io::WriteAll(fds[1], text.data(), text.size());
    close(fds[1]);
    reader.join();
    interrupter.join();
    close(fds[0]);
    sigaction(SIGUSR1, &previous, nullptr);

    EXPECT_TRUE(written.Ok());
    EXPECT_EQ(written.done, text.size());
    EXPECT_TRUE(read_result.Ok());  // the end came before the count: no error
    EXPECT_EQ(read_result.done, text.size());
    EXPECT_EQ(received.substr(0, text.size()), text);
}

TEST(DescriptorIoTest, FailuresCarryTheSystemError)
{
    int full = open("/dev/full", O_WRONLY);
    ASSERT_GE(full, 0);
    io::Transfer written = io::WriteAll(full, "abc", 3);
    close(full);
    EXPECT_FALSE(written.Ok());
    EXPECT_EQ(written.error, ENOSPC);
    EXPECT_EQ(written.done, 0u);

    char byte;
    io::Transfer read = io::ReadAll(-1, &byte, 1);
    EXPECT_EQ(read.error, EBADF);
}

}  // namespace
}  // namespace tsl
