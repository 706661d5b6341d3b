! cxfun: the complex elementary functions of cxfun for Fortran.
!
!   use cxfun
!   w = cxfun_asin(z)                       ! elemental: scalars, arrays of any rank
!   w = cxfun_log(z, 10.0_c_double)         ! z's logarithm to the base 10
!   call cxfun_batch_atan(z, w, status)     ! the whole array in one call
!
! Three layers over the two C libraries:
!
! - cxfun_c_sqrt ... cxfun_c_atanh: bind(C) interfaces to the ten exports of
!   libcxfun (cxfun.h). Every argument of an export is the address of a
!   double, which is how Fortran passes a real(c_double) without VALUE:
!   call cxfun_c_atan(a, b, re, im) computes the arctangent of a + ib into re
!   and im.
! - cxfun_sqrt ... cxfun_atanh, cxfun_log and cxfun_cdlog: impure elemental
!   functions of complex(c_double) (and real(c_double) for the bases and
!   cdlog's numbers), one call of the export per element, in array element
!   order. They are impure because the inverse functions may print a message
!   and end the process, as the exports do.
! - cxfun_batch_sqrt ... cxfun_batch_atanh, cxfun_batch_log and
!   cxfun_batch_cdlog: subroutines that hand a whole contiguous array, of any
!   rank, to libcxfun_batch (cxfun_batch.h) in one call. An element on which
!   the export would end the process gets a NaN and a status code instead,
!   and the call goes on; nothing is printed. cxfun_batch_message gives the
!   text the export would have printed.
!
! The libraries print through C stdio. A program whose standard output is a
! file flushes unit 6 (flush(output_unit)) before a call that may print, or
! the library's lines come before the program's own earlier lines.
!
! Link: libcxfun_fortran.a (this module's procedures), libcxfun_batch and
! libcxfun; pkg-config cxfun-fortran, or the CMake target cxfun::fortran.
module cxfun
  use, intrinsic :: iso_c_binding, only: c_char, c_double, c_int, c_loc, c_null_char, &
                                         c_null_ptr, c_ptr, c_ptrdiff_t, c_signed_char, c_size_t
  implicit none
  private

  public :: cxfun_c_sqrt, cxfun_c_ln, cxfun_c_log, cxfun_c_cdlog, cxfun_c_asin, cxfun_c_acos, &
            cxfun_c_atan, cxfun_c_asinh, cxfun_c_acosh, cxfun_c_atanh
  public :: cxfun_sqrt, cxfun_ln, cxfun_log, cxfun_cdlog, cxfun_asin, cxfun_acos, cxfun_atan, &
            cxfun_asinh, cxfun_acosh, cxfun_atanh
  public :: cxfun_batch_sqrt, cxfun_batch_ln, cxfun_batch_log, cxfun_batch_cdlog, &
            cxfun_batch_asin, cxfun_batch_acos, cxfun_batch_atan, cxfun_batch_asinh, &
            cxfun_batch_acosh, cxfun_batch_atanh, cxfun_batch_message

  ! Status codes of the batch subroutines, one per element (cxfun_batch.h).
  ! The export returns without a message.
  integer(c_signed_char), parameter, public :: cxfun_batch_ok = 0
  ! It returns and prints a warning; the result is written as usual.
  integer(c_signed_char), parameter, public :: cxfun_batch_warning = 1
  ! It prints a terminal error and ends the process with exit status 1.
  integer(c_signed_char), parameter, public :: cxfun_batch_stop = 2
  ! It ends the process with a fatal math error, exit status 3.
  integer(c_signed_char), parameter, public :: cxfun_batch_math_error = 3
  ! The streams of cxfun_batch_message.
  integer, parameter, public :: cxfun_batch_stdout = 1
  integer, parameter, public :: cxfun_batch_stderr = 2

  ! The exports of libcxfun, by address.
  interface
    subroutine cxfun_c_sqrt(a, b, re, im) bind(C, name="cxfun_sqrt")
      import :: c_double
      real(c_double), intent(in) :: a, b
      real(c_double), intent(out) :: re, im
    end subroutine cxfun_c_sqrt
    subroutine cxfun_c_ln(a, b, re, im) bind(C, name="cxfun_ln")
      import :: c_double
      real(c_double), intent(in) :: a, b
      real(c_double), intent(out) :: re, im
    end subroutine cxfun_c_ln
    subroutine cxfun_c_log(a, b, base, re, im) bind(C, name="cxfun_log")
      import :: c_double
      real(c_double), intent(in) :: a, b, base
      real(c_double), intent(out) :: re, im
    end subroutine cxfun_c_log
    subroutine cxfun_c_cdlog(x, base, re, im) bind(C, name="cxfun_cdlog")
      import :: c_double
      real(c_double), intent(in) :: x, base
      real(c_double), intent(out) :: re, im
    end subroutine cxfun_c_cdlog
    subroutine cxfun_c_asin(a, b, re, im) bind(C, name="cxfun_asin")
      import :: c_double
      real(c_double), intent(in) :: a, b
      real(c_double), intent(out) :: re, im
    end subroutine cxfun_c_asin
    subroutine cxfun_c_acos(a, b, re, im) bind(C, name="cxfun_acos")
      import :: c_double
      real(c_double), intent(in) :: a, b
      real(c_double), intent(out) :: re, im
    end subroutine cxfun_c_acos
    subroutine cxfun_c_atan(a, b, re, im) bind(C, name="cxfun_atan")
      import :: c_double
      real(c_double), intent(in) :: a, b
      real(c_double), intent(out) :: re, im
    end subroutine cxfun_c_atan
    subroutine cxfun_c_asinh(a, b, re, im) bind(C, name="cxfun_asinh")
      import :: c_double
      real(c_double), intent(in) :: a, b
      real(c_double), intent(out) :: re, im
    end subroutine cxfun_c_asinh
    subroutine cxfun_c_acosh(a, b, re, im) bind(C, name="cxfun_acosh")
      import :: c_double
      real(c_double), intent(in) :: a, b
      real(c_double), intent(out) :: re, im
    end subroutine cxfun_c_acosh
    subroutine cxfun_c_atanh(a, b, re, im) bind(C, name="cxfun_atanh")
      import :: c_double
      real(c_double), intent(in) :: a, b
      real(c_double), intent(out) :: re, im
    end subroutine cxfun_c_atanh
  end interface

  ! The shape of the eight exports of one complex argument.
  abstract interface
    subroutine complex_export(a, b, re, im) bind(C)
      import :: c_double
      real(c_double), intent(in) :: a, b
      real(c_double), intent(out) :: re, im
    end subroutine complex_export
  end interface

  ! The batch functions of libcxfun_batch. The arrays travel as C pointers,
  ! so that an absent status array can be NULL.
  abstract interface
    function complex_batch(n, z, z_stride, w, w_stride, status) bind(C) result(count)
      import :: c_size_t, c_ptr, c_ptrdiff_t
      integer(c_size_t), value :: n
      type(c_ptr), value :: z
      integer(c_ptrdiff_t), value :: z_stride
      type(c_ptr), value :: w
      integer(c_ptrdiff_t), value :: w_stride
      type(c_ptr), value :: status
      integer(c_size_t) :: count
    end function complex_batch
    function based_batch(n, z, z_stride, base, base_stride, w, w_stride, status) bind(C) &
        result(count)
      import :: c_size_t, c_ptr, c_ptrdiff_t
      integer(c_size_t), value :: n
      type(c_ptr), value :: z
      integer(c_ptrdiff_t), value :: z_stride
      type(c_ptr), value :: base
      integer(c_ptrdiff_t), value :: base_stride
      type(c_ptr), value :: w
      integer(c_ptrdiff_t), value :: w_stride
      type(c_ptr), value :: status
      integer(c_size_t) :: count
    end function based_batch
  end interface
  procedure(complex_batch), bind(C, name="cxfun_batch_sqrt") :: batch_sqrt
  procedure(complex_batch), bind(C, name="cxfun_batch_ln") :: batch_ln
  procedure(complex_batch), bind(C, name="cxfun_batch_asin") :: batch_asin
  procedure(complex_batch), bind(C, name="cxfun_batch_acos") :: batch_acos
  procedure(complex_batch), bind(C, name="cxfun_batch_atan") :: batch_atan
  procedure(complex_batch), bind(C, name="cxfun_batch_asinh") :: batch_asinh
  procedure(complex_batch), bind(C, name="cxfun_batch_acosh") :: batch_acosh
  procedure(complex_batch), bind(C, name="cxfun_batch_atanh") :: batch_atanh
  procedure(based_batch), bind(C, name="cxfun_batch_log") :: batch_log
  procedure(based_batch), bind(C, name="cxfun_batch_cdlog") :: batch_cdlog

  interface
    function batch_message(function_name, args, stream, text, size) &
        bind(C, name="cxfun_batch_message") result(length)
      import :: c_char, c_double, c_int, c_size_t
      character(kind=c_char), intent(in) :: function_name(*)
      real(c_double), intent(in) :: args(*)
      integer(c_int), value :: stream
      character(kind=c_char), intent(out) :: text(*)
      integer(c_size_t), value :: size
      integer(c_size_t) :: length
    end function batch_message
  end interface

  ! Bytes from one element to the next: a real(c_double), and a
  ! complex(c_double), which is two of them, real part first.
  integer(c_ptrdiff_t), parameter :: real_bytes = 8
  integer(c_ptrdiff_t), parameter :: complex_bytes = 16
  ! What a batch function returns for arrays that break its rules.
  integer(c_size_t), parameter :: batch_invalid = -1_c_size_t

contains

  ! ---------------------------------------------------------------------
  ! Elemental functions: one call of the export per element.

  impure elemental function cxfun_sqrt(z) result(w)
    complex(c_double), intent(in) :: z
    complex(c_double) :: w
    w = through_export(cxfun_c_sqrt, z)
  end function cxfun_sqrt

  impure elemental function cxfun_ln(z) result(w)
    complex(c_double), intent(in) :: z
    complex(c_double) :: w
    w = through_export(cxfun_c_ln, z)
  end function cxfun_ln

  ! ln z divided by the real natural logarithm of base (10: decimal logarithm).
  impure elemental function cxfun_log(z, base) result(w)
    complex(c_double), intent(in) :: z
    real(c_double), intent(in) :: base
    complex(c_double) :: w
    real(c_double) :: re, im
    call cxfun_c_log(z%re, z%im, base, re, im)
    w = cmplx(re, im, kind=c_double)
  end function cxfun_log

  ! ln x / ln base, both reals taken as complex logarithms.
  impure elemental function cxfun_cdlog(x, base) result(w)
    real(c_double), intent(in) :: x, base
    complex(c_double) :: w
    real(c_double) :: re, im
    call cxfun_c_cdlog(x, base, re, im)
    w = cmplx(re, im, kind=c_double)
  end function cxfun_cdlog

  impure elemental function cxfun_asin(z) result(w)
    complex(c_double), intent(in) :: z
    complex(c_double) :: w
    w = through_export(cxfun_c_asin, z)
  end function cxfun_asin

  impure elemental function cxfun_acos(z) result(w)
    complex(c_double), intent(in) :: z
    complex(c_double) :: w
    w = through_export(cxfun_c_acos, z)
  end function cxfun_acos

  impure elemental function cxfun_atan(z) result(w)
    complex(c_double), intent(in) :: z
    complex(c_double) :: w
    w = through_export(cxfun_c_atan, z)
  end function cxfun_atan

  impure elemental function cxfun_asinh(z) result(w)
    complex(c_double), intent(in) :: z
    complex(c_double) :: w
    w = through_export(cxfun_c_asinh, z)
  end function cxfun_asinh

  impure elemental function cxfun_acosh(z) result(w)
    complex(c_double), intent(in) :: z
    complex(c_double) :: w
    w = through_export(cxfun_c_acosh, z)
  end function cxfun_acosh

  impure elemental function cxfun_atanh(z) result(w)
    complex(c_double), intent(in) :: z
    complex(c_double) :: w
    w = through_export(cxfun_c_atanh, z)
  end function cxfun_atanh

  ! The export on z's parts, its result parts made one complex again. The
  ! parts are copied, never computed with, so every bit (a NaN's sign and
  ! payload, a zero's sign) passes as it is.
  function through_export(export, z) result(w)
    procedure(complex_export) :: export
    complex(c_double), intent(in) :: z
    complex(c_double) :: w
    real(c_double) :: re, im
    call export(z%re, z%im, re, im)
    w = cmplx(re, im, kind=c_double)
  end function through_export

  ! ---------------------------------------------------------------------
  ! Batch subroutines: the whole array in one call of libcxfun_batch.
  !
  ! z and w have the same number of elements (of any rank, or scalars);
  ! status, if present, too: it gets each element's code, cxfun_batch_ok
  ! where the export returns. failed, if present, gets the number of elements
  ! whose code is not cxfun_batch_ok. w is an array of its own, not z. An
  ! array that is not contiguous (a section with a stride) is copied in and
  ! out by the compiler. Arrays whose sizes do not fit together stop the
  ! program with a message naming the subroutine, as a programming error.

  subroutine cxfun_batch_sqrt(z, w, status, failed)
    complex(c_double), intent(in), target, contiguous :: z(..)
    complex(c_double), intent(out), target, contiguous :: w(..)
    integer(c_signed_char), intent(out), target, contiguous, optional :: status(..)
    integer, intent(out), optional :: failed
    call run_complex(batch_sqrt, "cxfun_batch_sqrt", z, w, status, failed)
  end subroutine cxfun_batch_sqrt

  subroutine cxfun_batch_ln(z, w, status, failed)
    complex(c_double), intent(in), target, contiguous :: z(..)
    complex(c_double), intent(out), target, contiguous :: w(..)
    integer(c_signed_char), intent(out), target, contiguous, optional :: status(..)
    integer, intent(out), optional :: failed
    call run_complex(batch_ln, "cxfun_batch_ln", z, w, status, failed)
  end subroutine cxfun_batch_ln

  subroutine cxfun_batch_asin(z, w, status, failed)
    complex(c_double), intent(in), target, contiguous :: z(..)
    complex(c_double), intent(out), target, contiguous :: w(..)
    integer(c_signed_char), intent(out), target, contiguous, optional :: status(..)
    integer, intent(out), optional :: failed
    call run_complex(batch_asin, "cxfun_batch_asin", z, w, status, failed)
  end subroutine cxfun_batch_asin

  subroutine cxfun_batch_acos(z, w, status, failed)
    complex(c_double), intent(in), target, contiguous :: z(..)
    complex(c_double), intent(out), target, contiguous :: w(..)
    integer(c_signed_char), intent(out), target, contiguous, optional :: status(..)
    integer, intent(out), optional :: failed
    call run_complex(batch_acos, "cxfun_batch_acos", z, w, status, failed)
  end subroutine cxfun_batch_acos

  subroutine cxfun_batch_atan(z, w, status, failed)
    complex(c_double), intent(in), target, contiguous :: z(..)
    complex(c_double), intent(out), target, contiguous :: w(..)
    integer(c_signed_char), intent(out), target, contiguous, optional :: status(..)
    integer, intent(out), optional :: failed
    call run_complex(batch_atan, "cxfun_batch_atan", z, w, status, failed)
  end subroutine cxfun_batch_atan

  subroutine cxfun_batch_asinh(z, w, status, failed)
    complex(c_double), intent(in), target, contiguous :: z(..)
    complex(c_double), intent(out), target, contiguous :: w(..)
    integer(c_signed_char), intent(out), target, contiguous, optional :: status(..)
    integer, intent(out), optional :: failed
    call run_complex(batch_asinh, "cxfun_batch_asinh", z, w, status, failed)
  end subroutine cxfun_batch_asinh

  subroutine cxfun_batch_acosh(z, w, status, failed)
    complex(c_double), intent(in), target, contiguous :: z(..)
    complex(c_double), intent(out), target, contiguous :: w(..)
    integer(c_signed_char), intent(out), target, contiguous, optional :: status(..)
    integer, intent(out), optional :: failed
    call run_complex(batch_acosh, "cxfun_batch_acosh", z, w, status, failed)
  end subroutine cxfun_batch_acosh

  subroutine cxfun_batch_atanh(z, w, status, failed)
    complex(c_double), intent(in), target, contiguous :: z(..)
    complex(c_double), intent(out), target, contiguous :: w(..)
    integer(c_signed_char), intent(out), target, contiguous, optional :: status(..)
    integer, intent(out), optional :: failed
    call run_complex(batch_atanh, "cxfun_batch_atanh", z, w, status, failed)
  end subroutine cxfun_batch_atanh

  ! ln z / ln base for each element: base is one value for all (a scalar or
  ! an array of one element) or one per element of z.
  subroutine cxfun_batch_log(z, base, w, status, failed)
    complex(c_double), intent(in), target, contiguous :: z(..)
    real(c_double), intent(in), target, contiguous :: base(..)
    complex(c_double), intent(out), target, contiguous :: w(..)
    integer(c_signed_char), intent(out), target, contiguous, optional :: status(..)
    integer, intent(out), optional :: failed
    integer(c_size_t) :: n
    type(c_ptr) :: status_address
    n = size(z, kind=c_size_t)
    call check_sizes("cxfun_batch_log", n, size(w, kind=c_size_t), status)
    call check_base_size("cxfun_batch_log", n, size(base, kind=c_size_t))
    if (present(failed)) failed = 0
    if (n == 0) return
    status_address = c_null_ptr
    if (present(status)) status_address = c_loc(status)
    call report(batch_log(n, c_loc(z), complex_bytes, c_loc(base), base_stride(n, base), &
                          c_loc(w), complex_bytes, status_address), "cxfun_batch_log", failed)
  end subroutine cxfun_batch_log

  ! ln x / ln base for each element of the real array x, both reals taken as
  ! complex logarithms: base is one value for all or one per element.
  subroutine cxfun_batch_cdlog(x, base, w, status, failed)
    real(c_double), intent(in), target, contiguous :: x(..)
    real(c_double), intent(in), target, contiguous :: base(..)
    complex(c_double), intent(out), target, contiguous :: w(..)
    integer(c_signed_char), intent(out), target, contiguous, optional :: status(..)
    integer, intent(out), optional :: failed
    integer(c_size_t) :: n
    type(c_ptr) :: status_address
    n = size(x, kind=c_size_t)
    call check_sizes("cxfun_batch_cdlog", n, size(w, kind=c_size_t), status)
    call check_base_size("cxfun_batch_cdlog", n, size(base, kind=c_size_t))
    if (present(failed)) failed = 0
    if (n == 0) return
    status_address = c_null_ptr
    if (present(status)) status_address = c_loc(status)
    call report(batch_cdlog(n, c_loc(x), real_bytes, c_loc(base), base_stride(n, base), &
                            c_loc(w), complex_bytes, status_address), "cxfun_batch_cdlog", failed)
  end subroutine cxfun_batch_cdlog

  ! The text that the export `function_name` ("sqrt", "ln", "log", "cdlog",
  ! "asin", ...) would write for the inputs args (a and b, then log's base;
  ! for "cdlog" x and the base) to standard output (stream
  ! cxfun_batch_stdout) or standard error (cxfun_batch_stderr), line ends
  ! included: empty where it writes nothing, or for an unknown function or
  ! stream.
  function cxfun_batch_message(function_name, args, stream) result(text)
    character(*), intent(in) :: function_name
    real(c_double), intent(in) :: args(:)
    integer, intent(in) :: stream
    character(:), allocatable :: text
    character(kind=c_char, len=len(function_name) + 1) :: name
    real(c_double) :: given(3)
    character(kind=c_char) :: buffer(1)
    character(kind=c_char), allocatable :: bytes(:)
    integer(c_size_t) :: length
    integer :: i
    if (size(args) < 2 .or. (function_name == "log" .and. size(args) < 3)) then
      error stop "cxfun_batch_message: args holds a and b, and log's base"
    end if
    ! The C function reads the base only for "log"; a copy of three values
    ! keeps every read inside it.
    given = 0
    given(1:min(3, size(args))) = args(1:min(3, size(args)))
    name = function_name // c_null_char
    length = batch_message(name, given, int(stream, c_int), buffer, 0_c_size_t)
    if (length == batch_invalid .or. length == 0) then
      text = ""
      return
    end if
    allocate (bytes(length + 1))
    length = batch_message(name, given, int(stream, c_int), bytes, length + 1)
    allocate (character(len=int(length)) :: text)
    do i = 1, int(length)
      text(i:i) = bytes(i)
    end do
  end function cxfun_batch_message

  ! One of the eight batch functions of one complex argument on z into w.
  subroutine run_complex(batch, name, z, w, status, failed)
    procedure(complex_batch) :: batch
    character(*), intent(in) :: name
    complex(c_double), intent(in), target, contiguous :: z(..)
    complex(c_double), intent(out), target, contiguous :: w(..)
    integer(c_signed_char), intent(out), target, contiguous, optional :: status(..)
    integer, intent(out), optional :: failed
    integer(c_size_t) :: n
    type(c_ptr) :: status_address
    n = size(z, kind=c_size_t)
    call check_sizes(name, n, size(w, kind=c_size_t), status)
    if (present(failed)) failed = 0
    if (n == 0) return
    status_address = c_null_ptr
    if (present(status)) status_address = c_loc(status)
    call report(batch(n, c_loc(z), complex_bytes, c_loc(w), complex_bytes, status_address), &
                name, failed)
  end subroutine run_complex

  ! Stops the program unless w, and status where present, have n elements.
  subroutine check_sizes(name, n, w_size, status)
    character(*), intent(in) :: name
    integer(c_size_t), intent(in) :: n, w_size
    integer(c_signed_char), intent(in), optional :: status(..)
    character(len=200) :: text
    if (w_size /= n) then
      write (text, '(a, ": w has ", i0, " elements, the input ", i0)') name, w_size, n
      error stop trim(text)
    end if
    if (present(status)) then
      if (size(status, kind=c_size_t) /= n) then
        write (text, '(a, ": status has ", i0, " elements, the input ", i0)') name, &
          size(status, kind=c_size_t), n
        error stop trim(text)
      end if
    end if
  end subroutine check_sizes

  ! Stops the program unless base has one element or n.
  subroutine check_base_size(name, n, base_size)
    character(*), intent(in) :: name
    integer(c_size_t), intent(in) :: n, base_size
    character(len=200) :: text
    if (base_size /= 1 .and. base_size /= n) then
      write (text, '(a, ": base has ", i0, " elements, the input ", i0)') name, base_size, n
      error stop trim(text)
    end if
  end subroutine check_base_size

  ! 0 bytes from one element to the next for one base serving all, else one
  ! real(c_double).
  function base_stride(n, base) result(stride)
    integer(c_size_t), intent(in) :: n
    real(c_double), intent(in) :: base(..)
    integer(c_ptrdiff_t) :: stride
    stride = real_bytes
    if (size(base, kind=c_size_t) /= n) stride = 0
  end function base_stride

  ! Hands on the count of a batch call; a call the library refuses cannot
  ! come from these subroutines' arrays, and stops the program if it does.
  subroutine report(count, name, failed)
    integer(c_size_t), intent(in) :: count
    character(*), intent(in) :: name
    integer, intent(out), optional :: failed
    if (count == batch_invalid) error stop name // ": the batch library refused the arrays"
    if (present(failed)) failed = int(count)
  end subroutine report

end module cxfun
