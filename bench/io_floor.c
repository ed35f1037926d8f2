/* The file work a batch lookup cannot leave out, and nothing else: the drop file emptied
 * and written, SETUP.FD read, the folder listed before and after the busy file is made, the
 * database files opened and their headers read, two index pages, a record and a phone
 * record read, the busy file removed, the banner written.
 *
 *   io_floor DATABASE_FOLDER DROP_FILE RAW_LIST_NAME
 */
#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

static char buf[16384];
static char path[4096];

static const char *in(const char *db, const char *name) {
  snprintf(path, sizeof path, "%s/%s", db, name);
  return path;
}

static void list(const char *db) {
  DIR *d = opendir(db);
  if (d == NULL) return;
  while (readdir(d) != NULL) {
  }
  closedir(d);
}

static int rewrite(const char *name, size_t length) {
  int fd = open(name, O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) return -1;
  int ok = write(fd, buf, length) == (ssize_t)length && ftruncate(fd, (off_t)length) == 0;
  return close(fd) == 0 && ok ? 0 : -1;
}

int main(int argc, char **argv) {
  if (argc < 4) return 2;
  const char *db = argv[1], *drop = argv[2];
  const char *names[] = {"NODELIST.FDX", "USERLIST.FDX", "PHONE.FDX", argv[3], "PHONE.FDA"};
  int fds[5];
  memset(buf, '0', sizeof buf);
  if (rewrite(drop, 2) != 0) return 1;
  int fd = open(in(db, "SETUP.FD"), O_RDONLY | O_CLOEXEC);
  if (fd < 0 || read(fd, buf, sizeof buf) < 0) return 1;
  close(fd);
  list(db);
  fd = open(in(db, "FDNODE0.BSY"), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) return 1;
  close(fd);
  for (int i = 0; i < 5; i++) {
    fds[i] = open(in(db, names[i]), O_RDONLY | O_CLOEXEC);
    if (fds[i] < 0) return 1;
  }
  for (int i = 0; i < 3; i++)
    if (pread(fds[i], buf, 4096, 0) < 0) return 1;
  fd = open(in(db, "NETWORKS"), O_RDONLY | O_CLOEXEC);
  if (fd >= 0) {
    if (read(fd, buf, 4096) < 0) return 1;
    close(fd);
  }
  list(db);
  if (pread(fds[0], buf, 741, 741 * 28) < 0 || pread(fds[0], buf, 741, 741 * 903) < 0 ||
      pread(fds[3], buf, 286, 2435604) < 0 || pread(fds[4], buf, 49, 49) < 0)
    return 1;
  if (rewrite(drop, 106) != 0) return 1;
  for (int i = 0; i < 5; i++) close(fds[i]);
  unlink(in(db, "FDNODE0.BSY"));
  return write(1, buf, 85) == 85 ? 0 : 1;
}
