/* Times whole process runs, a few commands side by side: each round starts every command
 * once with posix_spawn and waits for it, stdin and stdout on /dev/null. A shell's own
 * timing adds about 0.3 ms to each run, as much as a small program takes: this adds only the
 * spawn. Rounds alternate the order of the commands, so that whatever the one before leaves
 * in the caches falls on each alike; one round before the first is not counted. Pin it to
 * one core (taskset -c N) for steady figures.
 *
 *   spawn_timer ROUNDS COMMAND [ARG...] [-- COMMAND [ARG...]]...
 *
 * Prints one line per command, in the order given: the median, 10th and 90th percentile in
 * milliseconds, the median against the first command's, and the command. Every run must exit
 * 0: a command that fails measures something else.
 */
#define _GNU_SOURCE
#include <fcntl.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <time.h>

extern char **environ;

enum { kMaxCommands = 16 };

static double nowMs(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (double)t.tv_sec * 1e3 + (double)t.tv_nsec / 1e6;
}

static int byValue(const void *a, const void *b) {
  const double x = *(const double *)a, y = *(const double *)b;
  return x < y ? -1 : x > y;
}

static double runOnce(char **argv, const posix_spawn_file_actions_t *actions) {
  const double start = nowMs();
  pid_t pid;
  const int error = posix_spawn(&pid, argv[0], actions, NULL, argv, environ);
  if (error != 0) {
    fprintf(stderr, "spawn_timer: cannot start %s: %s\n", argv[0], strerror(error));
    exit(1);
  }
  int status;
  if (waitpid(pid, &status, 0) != pid) {
    perror("spawn_timer: waitpid");
    exit(1);
  }
  const double end = nowMs();
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    fprintf(stderr, "spawn_timer: %s did not exit 0 (wait status %d)\n", argv[0], status);
    exit(1);
  }
  return end - start;
}

int main(int argc, char **argv) {
  const int rounds = argc > 1 ? atoi(argv[1]) : 0;
  if (argc < 3 || rounds < 1) {
    fprintf(stderr, "usage: spawn_timer ROUNDS COMMAND [ARG...] [-- COMMAND [ARG...]]...\n");
    return 2;
  }
  char **commands[kMaxCommands];
  int count = 0;
  for (int i = 2; i < argc;) {
    if (count == kMaxCommands) {
      fprintf(stderr, "spawn_timer: at most %d commands\n", kMaxCommands);
      return 2;
    }
    if (strcmp(argv[i], "--") == 0) {
      fprintf(stderr, "spawn_timer: an empty command\n");
      return 2;
    }
    commands[count++] = &argv[i];
    while (i < argc && strcmp(argv[i], "--") != 0) ++i;
    if (i < argc) argv[i++] = NULL; /* argv[argc] is NULL already */
  }

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);

  double *times[kMaxCommands];
  for (int c = 0; c < count; ++c) {
    times[c] = malloc(sizeof(double) * (size_t)rounds);
    if (times[c] == NULL) return 1;
  }
  for (int c = 0; c < count; ++c) runOnce(commands[c], &actions);
  for (int r = 0; r < rounds; ++r) {
    for (int k = 0; k < count; ++k) {
      const int c = r % 2 == 0 ? k : count - 1 - k;
      times[c][r] = runOnce(commands[c], &actions);
    }
  }
  posix_spawn_file_actions_destroy(&actions);

  double first = 0;
  for (int c = 0; c < count; ++c) {
    qsort(times[c], (size_t)rounds, sizeof(double), byValue);
    const double median = times[c][rounds / 2];
    if (c == 0) first = median;
    printf("%.3f %.3f %.3f %.3f", median, times[c][rounds / 10], times[c][rounds - 1 - rounds / 10],
           median / first);
    /* One line per command, whatever its words hold. */
    for (char **word = commands[c]; *word != NULL; ++word) {
      putchar(' ');
      for (const char *at = *word; *at != '\0'; ++at) putchar(*at == '\n' ? ' ' : *at);
    }
    putchar('\n');
    free(times[c]);
  }
  return 0;
}
