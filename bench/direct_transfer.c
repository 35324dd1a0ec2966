/* The practical limit of a PC transfer over a pseudo-terminal: the protocol of
 * RECEPTION DEPUIS UN PC and EMISSION VERS UN PC done directly, with 64 KB
 * reads and writes and one conversion pass, nothing else (no screen, no
 * threads, no rings). bench/run times navette beside it.
 *
 *   direct_transfer receive DEVICE FILE   CR lines up to a CTRL+Z, stored as CR LF lines
 *   direct_transfer send FILE DEVICE      CR LF lines up to a CTRL+Z or the end, sent as
 *                                         CR lines with TABs to the next multiple of 8,
 *                                         then CTRL+Z CR and the closing CTRL+Z */
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <termios.h>
#include <unistd.h>

enum { block = 65536 };

static int open_line(const char* path) {
    int fd = open(path, O_RDWR | O_NOCTTY);
    struct termios raw;
    if (fd < 0 || tcgetattr(fd, &raw) != 0) {
        perror(path);
        exit(1);
    }
    cfmakeraw(&raw);
    tcsetattr(fd, TCSANOW, &raw);
    tcflush(fd, TCIFLUSH); /* as navette discards what the receiver held */
    return fd;
}

static void write_all(int fd, const char* bytes, size_t count) {
    while (count > 0) {
        ssize_t written = write(fd, bytes, count);
        if (written <= 0) {
            perror("write");
            exit(1);
        }
        bytes += written;
        count -= (size_t)written;
    }
}

static int receive(const char* device, const char* file) {
    int in = open_line(device);
    int out = open(file, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (out < 0) {
        perror(file);
        return 1;
    }
    static char raw[block], stored[2 * block];
    for (;;) {
        ssize_t count = read(in, raw, block);
        if (count <= 0) return 1;
        size_t length = 0;
        for (ssize_t i = 0; i < count; ++i) {
            char c = raw[i];
            if (c == 26) {
                write_all(out, stored, length);
                return close(out) != 0;
            }
            if (c == '\0') continue;
            stored[length++] = c;
            if (c == '\r') stored[length++] = '\n';
        }
        write_all(out, stored, length);
    }
}

static int send(const char* file, const char* device) {
    int in = open(file, O_RDONLY);
    if (in < 0) {
        perror(file);
        return 1;
    }
    int out = open_line(device);
    static char raw[block], sent[8 * block + 8];
    int column = 0;
    int after_cr = 0;
    int ended = 0;
    while (!ended) {
        ssize_t count = read(in, raw, block);
        if (count <= 0) break;
        size_t length = 0;
        for (ssize_t i = 0; i < count && !ended; ++i) {
            char c = raw[i];
            int was_after_cr = after_cr;
            after_cr = c == '\r';
            if (c == 26) ended = 1;
            else if (c == '\0') continue;
            else if (c == '\t') {
                do sent[length++] = ' ';
                while (++column % 8 != 0);
            } else if (c == '\r') {
                sent[length++] = '\r';
                column = 0;
            } else if (c == '\n') {
                if (!was_after_cr) sent[length++] = '\n';
            } else {
                sent[length++] = c;
                if ((unsigned char)c >= 32) ++column;
                else if (c == '\b' && column > 0) --column;
            }
        }
        write_all(out, sent, length);
    }
    write_all(out, "\x1a\r\x1a", 3);
    /* A pseudo-terminal drops what its reader has not taken when the last
     * descriptor of its slave closes: a moment for the reader. */
    usleep(200000);
    return 0;
}

int main(int argc, char** argv) {
    if (argc == 4 && strcmp(argv[1], "receive") == 0) return receive(argv[2], argv[3]);
    if (argc == 4 && strcmp(argv[1], "send") == 0) return send(argv[2], argv[3]);
    fprintf(stderr, "usage: direct_transfer receive DEVICE FILE | send FILE DEVICE\n");
    return 2;
}
