/* BAUDLIFT.EXE: one 64 KiB segment shared by code, data, BSS and stack. */
ENTRY(_start)
SECTIONS
{
  . = 0x100;
  .text : { KEEP(*(.startup)) *(.text .text.*) }
  .rodata : { *(.rodata .rodata.*) }
  .data : { *(.data .data.*) }
  __image_end = .;
  .bss (NOLOAD) : { __bss_start = .; *(.bss .bss.* COMMON) __bss_end = .; }
  .init_array : { *(.init_array .init_array.* .ctors .ctors.*) }
  /DISCARD/ : { *(.comment) *(.note .note.*) *(.eh_frame .eh_frame_hdr) }
}
ASSERT(SIZEOF(.init_array) == 0, "no static constructors: DOS start-up does not run them")
ASSERT(__bss_end <= 0xF000, "image and BSS must leave 4 KiB of the segment for the stack")
