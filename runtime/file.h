// File access by counted names: conversion to a path, directories made on the way, transfers
// moved in pieces, failures reported or returned as the caller chooses.
#pragma once
#include <cstdint>

char FileNameConv(char* buffer, const char* name, uint32_t length);
int32_t FileCreate(uint8_t stop, const char* name, uint32_t length);
int32_t FileDelete(uint8_t stop, const char* name, uint32_t length);
int32_t FileOpen(uint8_t stop, const char* name, uint32_t length, int32_t mode);
// FileOpen for reading, of a regular file only: anything else (a FIFO, a device, a directory)
// fails as reading it would, without waiting for a writer.
int32_t FileOpenRegular(uint8_t stop, const char* name, uint32_t length);
int32_t FileClose(int32_t handle);
int32_t FileRead(uint8_t stop, int32_t handle, void* buffer, uint32_t count);
int32_t FileWrite(uint8_t stop, int32_t handle, const void* buffer, uint32_t count);
int32_t FileSeek(uint8_t stop, int32_t handle, int32_t offset, int32_t mode);
int32_t FileSize(uint8_t stop, int32_t handle, uint32_t size);
int32_t FileRename(uint8_t stop, const char* oldName, uint32_t oldLength, const char* newName,
                   uint32_t newLength);
uint32_t FileLength(int32_t handle);

// The directories of a path, made as FileCreate makes them: 0 when the file itself may follow,
// 1 on failure, 2 when the name is a drive or ends with a separator (nothing more to make).
// *made (when given): where in the converted path the first directory made here ends, -1 if
// none was made.
int32_t FileMakeDirs(uint8_t stop, const char* name, uint32_t length, int32_t* made = nullptr);

// 0 unless both names exist and are one file (the same device and inode, however spelt); then
// 1, or with the stop flag "FileCreate : Output is the input file". Names too long for a path
// are left to the routines that will refuse them.
int32_t FileDistinct(uint8_t stop, const char* in, uint32_t inLen, const char* out,
                     uint32_t outLen);

// Outputs that are written whole (the modes' outputs, a level's output, store files, screen
// dumps) are built under a temporary name beside the file, ".<name>.qel-XXXXXX", and put in its
// place only when their writer closes them: whatever ends a run before that (an error, a full
// disk, a stop signal) leaves the old file as it was, no new file and no folder made for it.
// FileOutCreate stands for FileCreate, FileOutOpen for FileOpen with mode 2 and FileOutClose
// for FileClose, failing as they do. Files that cannot be replaced by a rename (devices, files
// with more than one name) are written in place. A temporary whose writer has gone (killed, or
// the power failed) is removed by the next run that writes the same file: a writer holds a
// lock on its temporary for as long as it lives.
int32_t FileOutCreate(uint8_t stop, const char* name, uint32_t length);
int32_t FileOutOpen(uint8_t stop, const char* name, uint32_t length);
int32_t FileOutClose(uint8_t stop, int32_t handle);
// An output named by a host path, created and opened at once (no folders made): the handle, or
// -1 with errno set.
int32_t FileOutBegin(const char* path);
// The writer gives the output up: its temporary goes and the file stays as it was.
void FileOutDrop(int32_t handle);
// On the way out of the program: every output not closed by its writer is incomplete, and is
// dropped.
void FileOutEnd();
