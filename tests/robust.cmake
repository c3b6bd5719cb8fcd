# Tests of what keeps notes from being lost: full disks, session ends, odd
# and hostile files, and kills in the middle of a save.
memobar_add_test(tst_fulldisk tst_fulldisk.cpp TMPFS)
memobar_add_test(tst_hostile tst_hostile.cpp)

# These run the built program itself, a copy of it in a temporary folder.
foreach(name IN ITEMS tst_sessionend tst_killsave)
  memobar_add_test(${name} ${name}.cpp support/ProgramProcess.cpp)
  target_compile_definitions(${name} PRIVATE MEMOBAR_PROGRAM="$<TARGET_FILE:memobar>")
  add_dependencies(${name} memobar)
endforeach()
