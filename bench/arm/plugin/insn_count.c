/*
 * A qemu TCG plugin (host shared object, loaded by qemu-user with
 * `-plugin file=insn_count.so[,out=FILE]`) that counts the guest instructions
 * executed inside address ranges which the guest program names itself.
 *
 * The guest talks to it through a system call number that Linux does not
 * use (qemu answers it with ENOSYS; the plugin sees it first):
 *
 *   syscall(COUNT_SYSCALL, COUNT_RANGE, slot, start_lo, start_hi, end_lo, end_hi)
 *       slot 0..COUNT_SLOTS-1 covers [start, end) (the first slot holding
 *       an address wins)
 *   syscall(COUNT_SYSCALL, COUNT_RESET)  every count back to 0
 *   syscall(COUNT_SYSCALL, COUNT_ON)     counting on
 *   syscall(COUNT_SYSCALL, COUNT_OFF)    counting off
 *   syscall(COUNT_SYSCALL, COUNT_REPORT, tag)
 *       writes "report TAG N0 N1 ...": per slot, the instructions executed
 *       in it while counting was on since the last reset
 *   syscall(COUNT_SYSCALL, COUNT_PROFILE, tag)
 *       writes "block TAG SLOT VADDR INSNS N" for every block in a slot
 *       that counted N > 0 instructions (INSNS per execution)
 *
 * Addresses travel as two 32-bit halves because qemu-arm sign-extends its
 * 32-bit arguments to 64 bits on the way to the plugin.
 *
 * Every translated block gets its own counter, bumped by the block's
 * instruction count inline each time the block starts (a retranslated
 * block gets a second record; each execution bumps exactly one). Ranges are
 * applied when counts are read, so blocks translated before a range was
 * named (the dynamic loader running a library's load-time code) still
 * count. A block belongs to the range that holds its first instruction:
 * blocks end at branches, so a function's blocks lie inside its object's
 * text.
 *
 * qemu 7.2 installs no plugin header: the declarations below are the few
 * entries of plugin API version 1 this file uses.
 */
#include <inttypes.h>
#include <pthread.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "count_protocol.h"

typedef uint64_t qemu_plugin_id_t;
typedef struct qemu_info_t qemu_info_t;
struct qemu_plugin_tb;
enum qemu_plugin_op { QEMU_PLUGIN_INLINE_ADD_U64 };

typedef void (*qemu_plugin_tb_trans_cb_t)(qemu_plugin_id_t id, struct qemu_plugin_tb* tb);
typedef void (*qemu_plugin_udata_cb_t)(qemu_plugin_id_t id, void* userdata);
typedef void (*qemu_plugin_vcpu_syscall_cb_t)(qemu_plugin_id_t id, unsigned int vcpu_index, int64_t num,
                                              uint64_t a1, uint64_t a2, uint64_t a3, uint64_t a4, uint64_t a5,
                                              uint64_t a6, uint64_t a7, uint64_t a8);

void qemu_plugin_register_vcpu_tb_trans_cb(qemu_plugin_id_t id, qemu_plugin_tb_trans_cb_t cb);
size_t qemu_plugin_tb_n_insns(const struct qemu_plugin_tb* tb);
uint64_t qemu_plugin_tb_vaddr(const struct qemu_plugin_tb* tb);
void qemu_plugin_register_vcpu_tb_exec_inline(struct qemu_plugin_tb* tb, enum qemu_plugin_op op, void* ptr,
                                              uint64_t imm);
void qemu_plugin_register_vcpu_syscall_cb(qemu_plugin_id_t id, qemu_plugin_vcpu_syscall_cb_t cb);
void qemu_plugin_register_atexit_cb(qemu_plugin_id_t id, qemu_plugin_udata_cb_t cb, void* userdata);

#define EXPORTED __attribute__((visibility("default")))

EXPORTED int qemu_plugin_version = 1;

struct block {
  uint64_t vaddr;
  uint64_t insns;    /* instructions in the block */
  uint64_t executed; /* instructions executed in the block so far, bumped inline */
  uint64_t at_on;    /* `executed` when counting last went on */
  uint64_t counted;  /* executed while counting was on, since the last reset */
};

/* Blocks live in fixed chunks, so the inline counters' addresses stay put. */
#define CHUNK_BLOCKS 4096
struct chunk {
  struct chunk* next;
  size_t used;
  struct block blocks[CHUNK_BLOCKS];
};

struct range {
  int defined;
  uint64_t start, end;
};

static pthread_mutex_t lock = PTHREAD_MUTEX_INITIALIZER;
static struct chunk* chunks;
static struct range ranges[COUNT_SLOTS];
static int counting;
static FILE* out;

/* Counted instructions of a block, including the current window. */
static uint64_t counted(const struct block* b) { return b->counted + (counting ? b->executed - b->at_on : 0); }

static int slot_of(uint64_t vaddr) {
  for (int s = 0; s < COUNT_SLOTS; ++s) {
    if (ranges[s].defined && vaddr >= ranges[s].start && vaddr < ranges[s].end) return s;
  }
  return -1;
}

static void on_translation(qemu_plugin_id_t id, struct qemu_plugin_tb* tb) {
  (void)id;
  pthread_mutex_lock(&lock);
  if (chunks == NULL || chunks->used == CHUNK_BLOCKS) {
    struct chunk* c = calloc(1, sizeof *c);
    if (c == NULL) {
      fprintf(stderr, "insn_count: out of memory\n");
      abort();
    }
    c->next = chunks;
    chunks = c;
  }
  struct block* b = &chunks->blocks[chunks->used++];
  b->vaddr = qemu_plugin_tb_vaddr(tb);
  b->insns = qemu_plugin_tb_n_insns(tb);
  pthread_mutex_unlock(&lock);
  qemu_plugin_register_vcpu_tb_exec_inline(tb, QEMU_PLUGIN_INLINE_ADD_U64, &b->executed, b->insns);
}

static uint64_t join(uint64_t lo, uint64_t hi) { return (lo & 0xffffffffu) | (hi & 0xffffffffu) << 32; }

static void report(uint64_t tag) {
  uint64_t totals[COUNT_SLOTS] = {0};
  for (const struct chunk* c = chunks; c != NULL; c = c->next) {
    for (size_t i = 0; i < c->used; ++i) {
      const int s = slot_of(c->blocks[i].vaddr);
      if (s >= 0) totals[s] += counted(&c->blocks[i]);
    }
  }
  fprintf(out, "report %" PRIu64, tag);
  for (int s = 0; s < COUNT_SLOTS; ++s) fprintf(out, " %" PRIu64, totals[s]);
  fputc('\n', out);
}

static void profile(uint64_t tag) {
  for (const struct chunk* c = chunks; c != NULL; c = c->next) {
    for (size_t i = 0; i < c->used; ++i) {
      const struct block* b = &c->blocks[i];
      const int s = slot_of(b->vaddr);
      const uint64_t n = counted(b);
      if (s >= 0 && n != 0) {
        fprintf(out, "block %" PRIu64 " %d 0x%" PRIx64 " %" PRIu64 " %" PRIu64 "\n", tag, s, b->vaddr, b->insns, n);
      }
    }
  }
}

static void on_syscall(qemu_plugin_id_t id, unsigned int vcpu, int64_t num, uint64_t a1, uint64_t a2, uint64_t a3,
                       uint64_t a4, uint64_t a5, uint64_t a6, uint64_t a7, uint64_t a8) {
  (void)id, (void)vcpu, (void)a7, (void)a8;
  if (num != COUNT_SYSCALL) return;
  pthread_mutex_lock(&lock);
  const uint64_t command = a1 & 0xffffffffu;
  if (command == COUNT_RANGE) {
    const uint64_t slot = a2 & 0xffffffffu;
    if (slot >= COUNT_SLOTS) {
      fprintf(stderr, "insn_count: slot %" PRIu64 " out of range\n", slot);
      abort();
    }
    ranges[slot].defined = 1;
    ranges[slot].start = join(a3, a4);
    ranges[slot].end = join(a5, a6);
  } else if (command == COUNT_RESET || command == COUNT_ON || command == COUNT_OFF) {
    /* Counting toggles per block, so one window's counts never depend on
       which ranges exist; blocks translated during a window start at 0. */
    const int on = command == COUNT_RESET ? counting : command == COUNT_ON;
    if (command == COUNT_RESET || on != counting) {
      for (struct chunk* c = chunks; c != NULL; c = c->next) {
        for (size_t i = 0; i < c->used; ++i) {
          struct block* b = &c->blocks[i];
          if (command == COUNT_RESET) {
            b->counted = 0;
            b->at_on = b->executed;
          } else if (on) {
            b->at_on = b->executed;
          } else {
            b->counted += b->executed - b->at_on;
          }
        }
      }
      counting = on;
    }
  } else if (command == COUNT_REPORT) {
    report(a2 & 0xffffffffu);
    fflush(out);
  } else if (command == COUNT_PROFILE) {
    profile(a2 & 0xffffffffu);
    fflush(out);
  } else {
    fprintf(stderr, "insn_count: unknown command %" PRIu64 "\n", command);
    abort();
  }
  pthread_mutex_unlock(&lock);
}

static void on_guest_exit(qemu_plugin_id_t id, void* userdata) {
  (void)id, (void)userdata;
  if (out != stderr) fclose(out);
}

EXPORTED int qemu_plugin_install(qemu_plugin_id_t id, const qemu_info_t* info, int argc, char** argv) {
  (void)info;
  out = stderr;
  for (int i = 0; i < argc; ++i) {
    if (strncmp(argv[i], "out=", 4) == 0) {
      out = fopen(argv[i] + 4, "w");
      if (out == NULL) {
        fprintf(stderr, "insn_count: cannot write %s\n", argv[i] + 4);
        return 1;
      }
    } else {
      fprintf(stderr, "insn_count: unknown argument %s\n", argv[i]);
      return 1;
    }
  }
  qemu_plugin_register_vcpu_tb_trans_cb(id, on_translation);
  qemu_plugin_register_vcpu_syscall_cb(id, on_syscall);
  qemu_plugin_register_atexit_cb(id, on_guest_exit, NULL);
  return 0;
}
