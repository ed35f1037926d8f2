/* The least any program can do for one screen step on a pseudo-terminal: take the
 * terminal raw, write the first screen, wait for Enter, answer with the bytes of the next
 * screen in one write, and end at Esc. Both screens are read from files first, so nothing
 * but the terminal's own work lies between the key and the answer.
 *
 *   pty_floor FIRST_SCREEN ANSWER
 */
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <termios.h>
#include <unistd.h>

static char* slurp(const char* path, size_t* size) {
  FILE* f = fopen(path, "rb");
  if (f == NULL) return NULL;
  size_t cap = 65536, n = 0;
  char* data = malloc(cap);
  for (;;) {
    if (data == NULL) break;
    n += fread(data + n, 1, cap - n, f);
    if (n < cap) break;
    cap *= 2;
    data = realloc(data, cap);
  }
  fclose(f);
  *size = n;
  return data;
}

static int writeAll(const char* p, size_t left) {
  while (left > 0) {
    ssize_t n = write(1, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return -1;
    p += n;
    left -= (size_t)n;
  }
  return 0;
}

/* Reads keys until one of them is `key`; -1 when the input ends first. */
static int waitFor(char key) {
  char buf[4096];
  for (;;) {
    ssize_t n = read(0, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return -1;
    if (memchr(buf, key, (size_t)n) != NULL) return 0;
  }
}

int main(int argc, char** argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: pty_floor FIRST_SCREEN ANSWER\n");
    return 2;
  }
  size_t firstSize = 0, answerSize = 0;
  char* first = slurp(argv[1], &firstSize);
  char* answer = slurp(argv[2], &answerSize);
  if (first == NULL || answer == NULL) {
    perror("pty_floor");
    return 2;
  }
  struct termios was, raw;
  if (tcgetattr(0, &was) != 0) {
    perror("pty_floor: not a terminal");
    return 2;
  }
  raw = was;
  cfmakeraw(&raw);
  tcsetattr(0, TCSANOW, &raw);
  int rc = writeAll(first, firstSize) == 0 && waitFor('\r') == 0 &&
                   writeAll(answer, answerSize) == 0 && waitFor('\x1b') == 0
               ? 0
               : 1;
  tcsetattr(0, TCSANOW, &was);
  free(first);
  free(answer);
  return rc;
}
